#pragma once

// The start-up sequence: application object, the five windows in order, the message loop.
int runVelcarionZoru(int argc, char** argv);
