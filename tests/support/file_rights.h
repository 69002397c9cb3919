#pragma once

#include <QString>

// Who, besides the workstation's user, may read a file or folder: the same questions on both
// platforms (the mode bits on Linux, the DACL on Windows).
namespace filerights {

// Only the user (on Windows also SYSTEM and Administrators, in a list of its own) may read it.
bool ownerOnly(const QString& path);
// Everybody may read it.
bool othersMayRead(const QString& path);
// Gives everybody read access, as a folder's inherited entries or a technician might.
void letOthersRead(const QString& path);

} // namespace filerights
