/*
 * Tells who may read a file and, on request, opens one to everybody, so that tests can check the
 * rights a file was given. On Windows the answers come from the file's DACL, read afresh on each
 * call and reduced to a list of SID strings; elsewhere they come from the permission bits of its
 * mode. Both branches define the same three functions, and neither keeps state between calls.
 */
#include "support/file_rights.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <string>
#include <vector>
#else
#include <sys/stat.h>
#endif

namespace filerights {

#ifdef Q_OS_WIN
namespace {

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The trustees the file's DACL allows, as SID strings, and whether it is protected from the
// folder's inheritable entries.
struct Dacl {
    // Stays false when the DACL could not be read, which tells a failure from a list that allows
    // nobody.
    bool read = false;
    bool isProtected = false;
    QStringList allowed;
};

// The acl points into the block that sd owns, so sd is freed only after the loop; the result holds
// copies of the strings.
Dacl daclOf(const QString& path)
{
    Dacl out;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetNamedSecurityInfoW(native(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &acl, nullptr, &sd) != ERROR_SUCCESS)
        return out;
    out.read = true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(sd, &control, &revision);
    out.isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        // Only plain allow entries count: deny entries and other kinds are passed over.
        if (!::GetAce(acl, i, reinterpret_cast<void**>(&ace)) || ace->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        wchar_t* text = nullptr;
        if (::ConvertSidToStringSidW(&reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &text)) {
            out.allowed << QString::fromWCharArray(text);
            ::LocalFree(text);
        }
    }
    ::LocalFree(sd);
    return out;
}

QString currentUser()
{
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    // The first query has no buffer and only yields the size needed; the second fills it. The SID
    // lies inside that buffer, which must outlive the conversion to text.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    ::GetTokenInformation(token, TokenUser, info.data(), size, &size);
    ::CloseHandle(token);
    wchar_t* text = nullptr;
    ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid, &text);
    const QString s = QString::fromWCharArray(text);
    ::LocalFree(text);
    return s;
}

const QString kEveryone = QStringLiteral("S-1-1-0");

// Wine keeps of a DACL only what a Unix mode can hold: it reads back the owner, SYSTEM and, for
// the mode's "other" bits, Everyone; never a protected list nor the Administrators group.
bool underWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

} // namespace

bool ownerOnly(const QString& path)
{
    const Dacl d = daclOf(path);
    QStringList got = d.allowed;
    // One trustee may hold several entries, and their order does not matter here.
    got.removeDuplicates();
    got.sort();
    if (underWine())
        return d.read && got.contains(currentUser()) && !got.contains(kEveryone) &&
               !got.contains(QStringLiteral("S-1-5-32-545")) && !got.contains(QStringLiteral("S-1-5-11"));
    // SYSTEM and Administrators may stand beside the owner; one trustee more or fewer fails the
    // comparison.
    QStringList expected{currentUser(), QStringLiteral("S-1-5-18"), QStringLiteral("S-1-5-32-544")};
    expected.sort();
    return d.read && d.isProtected && got == expected;
}

bool othersMayRead(const QString& path)
{
    return daclOf(path).allowed.contains(kEveryone);
}

void letOthersRead(const QString& path)
{
    PACL old = nullptr, acl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ::GetNamedSecurityInfoW(native(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &old, nullptr, &sd);
    // The grant is merged into the present entries, so those already there are kept.
    EXPLICIT_ACCESS_W grant{};
    grant.grfAccessPermissions = GENERIC_READ;
    grant.grfAccessMode = GRANT_ACCESS;
    grant.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    grant.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
    ::SetEntriesInAclW(1, &grant, old, &acl);
    std::wstring name = native(path);
    ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                            nullptr);
    ::LocalFree(acl);
    ::LocalFree(sd);
}
#else
namespace {

// When stat fails the zeroed structure gives mode 0, which both checks below answer with false.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

} // namespace

bool ownerOnly(const QString& path)
{
    const mode_t m = modeOf(path);
    // 0600 and 0700 pass; 0640 fails on the group's bit, 0400 for want of the owner's write bit.
    return (m & 077) == 0 && (m & 0600) == 0600;
}

bool othersMayRead(const QString& path)
{
    // Group or other is enough: 0640 & 044 leaves 040, so it counts as readable.
    return (modeOf(path) & 044) != 0;
}

void letOthersRead(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), 0644);
}
#endif

} // namespace filerights
