#pragma once

#include "app/main_window_probe.h"

// The test's main window, as the probe shows its controls and polling state.
inline MainWindowProbe mainWindow()
{
    return MainWindowProbe(*frmPRINCIPAL);
}
