/*
 * The process's entry point: what the start-up sequence returns becomes the exit code.
 */
#include "app/application.h"

int main(int argc, char** argv)
{
    return runVelcarionZoru(argc, argv);
}
