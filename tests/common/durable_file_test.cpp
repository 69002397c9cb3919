#include "common/durable_file.h"
#include "common/owner_only.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

// The same questions on both platforms: who, besides the workstation's user, may read the file?
namespace {

#ifdef Q_OS_WIN
std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The trustees the file's DACL allows, as SID strings, and whether it is protected from the
// folder's inheritable entries.
struct Dacl {
    bool read = false;
    bool isProtected = false;
    QStringList allowed;
};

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

bool ownerOnly(const QString& path)
{
    const Dacl d = daclOf(path);
    QStringList got = d.allowed;
    got.removeDuplicates();
    got.sort();
    if (underWine())
        return d.read && got.contains(currentUser()) && !got.contains(kEveryone) &&
               !got.contains(QStringLiteral("S-1-5-32-545")) && !got.contains(QStringLiteral("S-1-5-11"));
    QStringList expected{currentUser(), QStringLiteral("S-1-5-18"), QStringLiteral("S-1-5-32-544")};
    expected.sort();
    return d.read && d.isProtected && got == expected;
}

bool othersMayRead(const QString& path)
{
    return daclOf(path).allowed.contains(kEveryone);
}

// Gives everybody read access, as a folder's inherited entries or a technician might.
void letOthersRead(const QString& path)
{
    PACL old = nullptr, acl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ::GetNamedSecurityInfoW(native(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &old, nullptr, &sd);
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
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

bool ownerOnly(const QString& path)
{
    const mode_t m = modeOf(path);
    return (m & 077) == 0 && (m & 0600) == 0600;
}

bool othersMayRead(const QString& path)
{
    return (modeOf(path) & 044) != 0;
}

void letOthersRead(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), 0644);
}
#endif

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Whatever was there before (nothing, an older file, a temporary file a crash left behind), the
// file ends whole, with the rights asked for, and no temporary file stays.
TEST(DurableFile, WritesWholeWithTheRightsAskedFor)
{
    const QByteArray big(3 * 1024 * 1024 + 7, 'x');
    const struct {
        const char* name;
        bool existing;  // a file was there, readable by others
        bool staleTemp; // a crash left its temporary file, readable by others
        FileRights rights;
        bool othersKeepRead;
    } cases[] = {
        {"new, owner only", false, false, FileRights::OwnerOnly, false},
        {"new, keeping rights", false, false, FileRights::KeepExisting, false},
        {"existing made owner only", true, false, FileRights::OwnerOnly, false},
        {"existing keeps its rights", true, false, FileRights::KeepExisting, true},
        {"stale temporary file", false, true, FileRights::OwnerOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pedido.json"));
        auto plant = [](const QString& p) {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("antigo");
            f.close();
            letOthersRead(p);
            ASSERT_TRUE(othersMayRead(p));
        };
        if (c.existing)
            plant(path);
        if (c.staleTemp)
            plant(path + QStringLiteral(".tmp"));

        QString why;
        ASSERT_TRUE(writeDurably(path, big, why, c.rights)) << why.toStdString();
        EXPECT_EQ(contents(path), big);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
        if (c.othersKeepRead) {
            EXPECT_TRUE(othersMayRead(path));
        } else {
            EXPECT_TRUE(ownerOnly(path));
            EXPECT_FALSE(othersMayRead(path));
        }
    }
}

// A step that fails is a failed write: false with a reason, the old file as it was, no temporary
// file left behind.
TEST(DurableFile, AFailedStepFailsTheWriteAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    // The temporary file cannot be made: its folder does not exist.
    const QString noFolder = dir.filePath(QStringLiteral("nao-existe/pedido.json"));
    // The rename cannot replace a folder.
    const QString aFolder = dir.filePath(QStringLiteral("pasta"));
    ASSERT_TRUE(QDir().mkpath(aFolder + QStringLiteral("/dentro")));
    for (const QString& path : {noFolder, aFolder}) {
        SCOPED_TRACE(path.toStdString());
        QString why;
        EXPECT_FALSE(writeDurably(path, "novo", why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    }
    EXPECT_TRUE(QFileInfo(aFolder).isDir());
    EXPECT_TRUE(QFileInfo::exists(aFolder + QStringLiteral("/dentro")));
}

TEST(DurableFile, RemoveCountsAMissingFileAsRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pedido.json"));
    QString why;
    ASSERT_TRUE(writeDurably(path, "x", why));
    EXPECT_TRUE(removeDurably(path, why)) << why.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(removeDurably(path, why)) << why.toStdString();
}

TEST(OwnerOnly, RestrictsAFolderOthersCouldRead)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("envios"));
    ASSERT_TRUE(QDir().mkpath(folder));
    letOthersRead(folder);
    ASSERT_TRUE(othersMayRead(folder));
    QString why;
    ASSERT_TRUE(restrictToOwner(folder, why)) << why.toStdString();
    EXPECT_FALSE(othersMayRead(folder));
    EXPECT_TRUE(ownerOnly(folder));
}
