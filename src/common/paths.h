#pragma once

#include <QString>

// The executable's full path. Tests point it at a temporary folder so that the files that live
// beside the executable (the settings file, quentar.ini) are theirs.
QString executablePath();
void setExecutablePathForTests(const QString& path);

// The executable's path with its extension replaced by ".ini".
QString settingsFilePath();
// The executable's folder, with a trailing separator.
QString executableFolder();

// Where a sound the program plays is found: in the current folder first (as the program always
// looked), then beside the executable, so a shortcut or a start at login whose "Start in" is
// another folder still finds it. Empty when it is in neither.
QString soundFilePath(const QString& fileName);
