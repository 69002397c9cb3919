#pragma once

// The start-up sequence: application object, the five windows in order, the message loop.
int runVelcarionZoru(int argc, char** argv);

// Creates the five windows in the start-up order (main window, data module, alert popup, settings
// dialog, attention dialog) and destroys them in reverse. Tests use these too.
void createWindows();
void destroyWindows();
