#include "common/durable_file.h"

#include "common/busy.h"
#include "common/owner_only.h"
#include "common/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <memory>

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
namespace {

std::wstring nativeName(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
}

// The existing file's DACL, for a temporary file that is to take its place.
class KeptRights {
public:
    explicit KeptRights(const std::wstring& path)
    {
        if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    nullptr, nullptr, &m_descriptor) != ERROR_SUCCESS)
            m_descriptor = nullptr;
        m_attributes.nLength = sizeof(m_attributes);
        m_attributes.lpSecurityDescriptor = m_descriptor;
    }
    ~KeptRights()
    {
        if (m_descriptor)
            ::LocalFree(m_descriptor);
    }
    SECURITY_ATTRIBUTES* get() { return m_descriptor ? &m_attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{};
};

} // namespace

static bool writeHere(const QString& path, const QByteArray& bytes, QString& why, FileRights rights)
{
    const std::wstring target = nativeName(path);
    const std::wstring temp = target + L".tmp";
    const bool keep = rights == FileRights::KeepExisting && QFileInfo::exists(path);
    OwnerOnlyAttributes ownerOnly(false);
    KeptRights kept(keep ? target : std::wstring());
    SECURITY_ATTRIBUTES* attributes = keep ? kept.get() : ownerOnly.get();
    if (!attributes) {
        why = keep ? windowsErrorText(::GetLastError()) : ownerOnly.why();
        return false;
    }
    // A temporary file left by a crash would be opened with its old rights, not created with ours.
    ::DeleteFileW(temp.c_str());
    HANDLE h =
        ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = windowsErrorText(::GetLastError());
        return false;
    }
    bool ok = true;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        DWORD n = 0;
        const DWORD chunk = DWORD(qMin<qsizetype>(bytes.size() - done, 1 << 20));
        ok = ::WriteFile(h, bytes.constData() + done, chunk, &n, nullptr) && n > 0;
        done += n;
    }
    ok = ok && ::FlushFileBuffers(h);
    if (!ok)
        why = windowsErrorText(::GetLastError());
    if (!::CloseHandle(h) && ok) {
        why = windowsErrorText(::GetLastError());
        ok = false;
    }
    // Write-through: the move is on the disk when the call returns, as a folder sync gives on Unix.
    if (ok &&
        !::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = windowsErrorText(::GetLastError());
        ok = false;
    }
    if (!ok)
        ::DeleteFileW(temp.c_str());
    return ok;
}

static bool removeHere(const QString& path, QString& why)
{
    if (!::DeleteFileW(nativeName(path).c_str())) {
        const DWORD e = ::GetLastError();
        if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) {
            why = windowsErrorText(e);
            return false;
        }
    }
    return true;
}
#else
namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder's own entry must reach the disk too, or a rename or unlink may be lost at a power cut.
bool syncFolder(const QString& folder, QString& why)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = errnoText();
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        why = errnoText();
    ::close(fd);
    return ok;
}

} // namespace

#ifndef _WIN32
bool writeAllToFd(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    return ok;
}
#endif

static bool writeHere(const QString& path, const QByteArray& bytes, QString& why, FileRights rights)
{
    const QString temp = path + QStringLiteral(".tmp");
    const QByteArray tempName = QFile::encodeName(temp);
    mode_t mode = 0600;
    struct stat existing {};
    if (rights == FileRights::KeepExisting && ::stat(QFile::encodeName(path).constData(), &existing) == 0)
        mode = existing.st_mode & 07777;
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = errnoText();
        return false;
    }
    // A temporary file left by a crash keeps its old mode through open(): set it.
    ::fchmod(fd, mode);
    bool ok = writeAllToFd(fd, bytes);
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        why = errnoText();
    ::close(fd);
    if (ok && ::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        why = errnoText();
        ok = false;
    }
    if (!ok) {
        ::unlink(tempName.constData());
        return false;
    }
    return syncFolder(QFileInfo(path).absolutePath(), why);
}

static bool removeHere(const QString& path, QString& why)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        why = errnoText();
        return false;
    }
    return syncFolder(QFileInfo(path).absolutePath(), why);
}
#endif

namespace {

std::atomic<int> g_flushBoundMs{10000};

// On the window's thread the flush runs on a thread of its own, the window painting meanwhile, and
// is waited for at most the bound: a slow disk or a share that hangs costs the caller a failure, not
// a frozen window. A flush past the bound is left to end on its own (it owns its data).
bool offWindowThread(const std::function<bool(QString&)>& step, QString& why)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return step(why);
    struct Result {
        bool ok = false;
        QString why;
    };
    auto result = std::make_shared<Result>();
    const int bound = g_flushBoundMs.load();
    bool ended = false;
    // Timers fire during the wait: whatever would start another operation waits for its end.
    BusyGuard busy;
    try {
        ended = runOrLeaveRunning([result, step] { result->ok = step(result->why); }, bound);
    } catch (...) {
        ended = true;
        result->ok = false;
    }
    if (!ended) {
        why = QStringLiteral("O DISCO NÃO TERMINOU A GRAVAÇÃO EM %1 SEGUNDOS.").arg(bound / 1000);
        return false;
    }
    why = result->why;
    return result->ok;
}

} // namespace

bool writeDurably(const QString& path, const QByteArray& bytes, QString& why, FileRights rights)
{
    return offWindowThread([path, bytes, rights](QString& w) { return writeHere(path, bytes, w, rights); },
                           why);
}

bool removeDurably(const QString& path, QString& why)
{
    return offWindowThread([path](QString& w) { return removeHere(path, w); }, why);
}

void setDurableFlushBoundMs(int ms)
{
    g_flushBoundMs.store(ms);
}
