#include "app/application.h"

#include <QApplication>

int runVelcarionZoru(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
