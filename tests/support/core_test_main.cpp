#include "data/db_health.h"
#include <QCoreApplication>
#include <QLocale>

#include <gmock/gmock.h>

namespace {
// Each test starts with the database taken to answer, whatever the test before it left.
class FreshDbHealth : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { DbHealth::instance().resetForTests(); }
};
} // namespace

// The logic's tests run without any window library: an application object of the core only.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Texts are checked as a Brazilian workstation shows them.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDbHealth);
    return RUN_ALL_TESTS();
}
