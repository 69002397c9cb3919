#pragma once

#include <QString>
#include <memory>

class QLockFile;

// One program per folder: the lock file beside the settings file (two programs in one folder
// would share the settings and the journal of kept orders). The system releases it when the
// program dies; a lock left by another machine on a shared folder cannot be checked from here and
// stays until someone removes it.
class FolderLock {
public:
    explicit FolderLock(const QString& lockPath);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock at once; false when it cannot, with failureText() saying why.
    bool tryLock();
    // For the operator, by cause: another program running here, a folder where the lock cannot be
    // written, or a lock left by another machine.
    QString failureText() const { return m_failure; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QString m_failure;
};
