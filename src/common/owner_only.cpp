/*
 * Limits files and folders to their owner, by an access list on Windows and by permission bits
 * elsewhere. On Windows, OwnerOnlyAttributes looks up the current user's SID, builds an access
 * list from it and wraps that in a descriptor. restrictToOwner takes the list back out of a
 * temporary OwnerOnlyAttributes and applies it to an existing path, so new and existing files get
 * the same rights. Each failing step stops the work and leaves the system's error text for the
 * caller.
 */
#include "common/owner_only.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <vector>
#include <windows.h>

QString windowsErrorText(unsigned long code)
{
    // With ALLOCATE_BUFFER the system allocates the text and stores its address here, hence the
    // cast of a pointer to the pointer; LocalFree must release it. Inserts are ignored because no
    // arguments are passed for them. A code with no text falls back to its number.
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString s = n ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    if (text)
        ::LocalFree(text);
    return s.isEmpty() ? QStringLiteral("erro %1 do Windows").arg(code) : s;
}

// Owns everything the returned attributes point to. The attributes refer to the descriptor and the
// descriptor to the access list, neither being a copy, so this block must stay in place and alive
// while a caller uses them.
struct OwnerOnlyAttributes::Data {
    std::vector<unsigned char> user;
    PACL acl = nullptr;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};
    bool ok = false;
    ~Data()
    {
        if (acl)
            ::LocalFree(acl);
    }
};

namespace {

// The SID of the user this process runs as.
bool currentUserSid(std::vector<unsigned char>& out, QString& why)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        why = windowsErrorText(::GetLastError());
        return false;
    }
    // The first call has no buffer and only reports the size needed, as a SID varies in length;
    // the second one fills the buffer.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size ? size : 1);
    const bool ok = ::GetTokenInformation(token, TokenUser, info.data(), size, &size);
    // The error is read before CloseHandle, which could replace the thread's last error.
    if (!ok)
        why = windowsErrorText(::GetLastError());
    ::CloseHandle(token);
    if (!ok)
        return false;
    PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    const auto* bytes = static_cast<const unsigned char*>(sid);
    // The SID lies inside the local buffer, so its bytes are copied out before that buffer goes.
    out.assign(bytes, bytes + ::GetLengthSid(sid));
    return true;
}

} // namespace

// Each early return leaves ok false and the reason in m_why, so get() gives null rather than
// half-built attributes.
OwnerOnlyAttributes::OwnerOnlyAttributes(bool folder) : d(std::make_unique<Data>())
{
    if (!currentUserSid(d->user, m_why))
        return;
    DWORD systemSize = SECURITY_MAX_SID_SIZE, adminsSize = SECURITY_MAX_SID_SIZE;
    unsigned char system[SECURITY_MAX_SID_SIZE], admins[SECURITY_MAX_SID_SIZE];
    if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize) ||
        !::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &adminsSize)) {
        m_why = windowsErrorText(::GetLastError());
        return;
    }
    EXPLICIT_ACCESS_W grants[3] = {};
    PSID sids[3] = {d->user.data(), system, admins};
    for (int i = 0; i < 3; ++i) {
        grants[i].grfAccessPermissions = GENERIC_ALL;
        grants[i].grfAccessMode = SET_ACCESS;
        // A folder's entries pass on to the files and subfolders made in it; a file has nothing to
        // pass on.
        grants[i].grfInheritance = folder ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
        grants[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        grants[i].Trustee.TrusteeType = i == 2 ? TRUSTEE_IS_GROUP : TRUSTEE_IS_USER;
        grants[i].Trustee.ptstrName = static_cast<LPWSTR>(sids[i]);
    }
    // The new list is built from these three grants alone, as no old list is given to merge with.
    // It holds its own copies of the SIDs, so the local arrays may go when the constructor ends.
    const DWORD rc = ::SetEntriesInAclW(3, grants, nullptr, &d->acl);
    if (rc != ERROR_SUCCESS) {
        m_why = windowsErrorText(rc);
        return;
    }
    // Protected: the folder's inheritable entries (Users may read under Program Files) stay out.
    if (!::InitializeSecurityDescriptor(&d->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&d->descriptor, TRUE, d->acl, FALSE) ||
        !::SetSecurityDescriptorControl(&d->descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        m_why = windowsErrorText(::GetLastError());
        return;
    }
    d->attributes.nLength = sizeof(d->attributes);
    d->attributes.lpSecurityDescriptor = &d->descriptor;
    d->attributes.bInheritHandle = FALSE;
    // Set last, once every part that get() exposes is in place.
    d->ok = true;
}

OwnerOnlyAttributes::~OwnerOnlyAttributes() = default;

_SECURITY_ATTRIBUTES* OwnerOnlyAttributes::get() const
{
    return d->ok ? &d->attributes : nullptr;
}

bool restrictToOwner(const QString& path, QString& why)
{
    const OwnerOnlyAttributes rights(QFileInfo(path).isDir());
    if (!rights.get()) {
        why = rights.why();
        return false;
    }
    // The list still belongs to `rights`, which lives until the function returns, so it is not
    // freed here.
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    ::GetSecurityDescriptorDacl(rights.get()->lpSecurityDescriptor, &present, &acl, &defaulted);
    std::wstring name =
        QFileInfo(path).absoluteFilePath().replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
    // This call takes the bare list, not the descriptor with its protected flag, so protection
    // from inherited entries has to be asked for again. Owner and group are null and stay as they
    // are.
    const DWORD rc = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                             nullptr, nullptr, acl, nullptr);
    if (rc != ERROR_SUCCESS) {
        why = windowsErrorText(rc);
        return false;
    }
    return true;
}
#else
bool restrictToOwner(const QString& path, QString& why)
{
    QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Without the execute bit a folder cannot be entered, even by its owner.
    if (QFileInfo(path).isDir())
        owner |= QFileDevice::ExeOwner;
    if (!QFile::setPermissions(path, owner)) {
        why = QStringLiteral("não foi possível mudar as permissões de %1").arg(path);
        return false;
    }
    return true;
}
#endif
