#include <QCoreApplication>
#include <QLocale>
#include <gmock/gmock.h>

// The logic's tests run without any window library: an application object of the core only.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Texts are checked as a Brazilian workstation shows them.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
