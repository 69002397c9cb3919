#pragma once

#include "app/main_window_probe.h"
#include "data/db_health.h"

#include <QLabel>

// The test's main window, as the probe shows its controls and polling state.
inline MainWindowProbe mainWindow()
{
    return MainWindowProbe(*frmPRINCIPAL);
}

// The status line as the list and the tick left it, without the note that the suite's database
// does not answer: the list's tests run without a database, and the note has tests of its own.
inline QString listStatusLine()
{
    QString text = mainWindow().lb_Pendentes()->text();
    text.remove(QStringLiteral(" - ") + DbHealth::downText());
    return text;
}
