#pragma once

#include <QString>

// Files and folders holding customers' data or the hub's key are for the workstation's user
// alone. On Unix: mode 0600 for a file, 0700 for a folder. On Windows: a DACL of its own (nothing
// inherited from the folder above) granting full control to the current user, to SYSTEM (backup
// and antivirus run as it) and to the Administrators group (who can take ownership of any file
// anyway, and need to when an order is recovered by hand), and to nobody else.

// Sets those rights on an existing file or folder. False, with the reason in `why`, on failure.
bool restrictToOwner(const QString& path, QString& why);

#ifdef Q_OS_WIN
#include <memory>
struct _SECURITY_ATTRIBUTES;

// Security attributes with those rights, for a file or folder being created.
class OwnerOnlyAttributes {
public:
    explicit OwnerOnlyAttributes(bool folder);
    ~OwnerOnlyAttributes();
    OwnerOnlyAttributes(const OwnerOnlyAttributes&) = delete;
    OwnerOnlyAttributes& operator=(const OwnerOnlyAttributes&) = delete;

    // Null when they could not be built; why() says why.
    _SECURITY_ATTRIBUTES* get() const;
    const QString& why() const { return m_why; }

private:
    struct Data;
    std::unique_ptr<Data> d;
    QString m_why;
};

// The text of a Windows error code.
QString windowsErrorText(unsigned long code);
#endif
