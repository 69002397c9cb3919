#pragma once

#include <QByteArray>
#include <QString>

// Files that must survive a power cut: written whole or not at all, and on the disk before the
// call returns.

// Writes the bytes to a temporary file (owner only), syncs it, renames it over `path` and syncs
// the folder. False, with the reason in `why`, when any step fails; `path` is then untouched.
bool writeDurably(const QString& path, const QByteArray& bytes, QString& why);

// Removes the file (a missing one counts as removed) and syncs the folder.
bool removeDurably(const QString& path, QString& why);
