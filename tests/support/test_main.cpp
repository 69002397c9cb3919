#include <QApplication>
#include <QLocale>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    // Listing the tests also builds the application object, which needs a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Texts are checked as a Brazilian workstation shows them.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
