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
