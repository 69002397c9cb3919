#pragma once

#include <QByteArray>
#include <QString>

// Files that must survive a power cut: written whole or not at all, and on the disk before the
// call returns.

// Who may read the file once written. OwnerOnly: the workstation's user alone (see owner_only.h).
// KeepExisting: a file that exists keeps the rights it has (its mode on Unix, its DACL on Windows);
// a new one is owner-only.
enum class FileRights { OwnerOnly, KeepExisting };

// Writes the bytes to a temporary file beside `path` (created with the rights asked for), flushes
// it to the disk, renames it over `path` and makes the rename durable (Unix: the folder is synced;
// Windows: the move is written through). False, with the reason in `why`, when any step fails;
// `path` is then untouched.
bool writeDurably(const QString& path, const QByteArray& bytes, QString& why,
                  FileRights rights = FileRights::OwnerOnly);

// Removes the file (a missing one counts as removed) and syncs the folder.
bool removeDurably(const QString& path, QString& why);

// Both, called on the window's thread, do the disk's work on a thread of their own and wait for it
// at most this bound (10 s unless a test changes it), the window painting meanwhile; past it they
// fail with a text that says so, and the write ends on its own.
void setDurableFlushBoundMs(int ms);

#ifndef _WIN32
// Writes every byte to the open descriptor, through interrupted and partial writes; false on an
// error. The durable write and the diagnostic log share it.
bool writeAllToFd(int fd, const QByteArray& bytes);
#endif
