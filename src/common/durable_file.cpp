#include "common/durable_file.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

#ifdef Q_OS_UNIX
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

bool writeDurably(const QString& path, const QByteArray& bytes, QString& why)
{
    const QString temp = path + QStringLiteral(".tmp");
    const QByteArray tempName = QFile::encodeName(temp);
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = errnoText();
        return false;
    }
    ::fchmod(fd, 0600);
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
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

bool removeDurably(const QString& path, QString& why)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        why = errnoText();
        return false;
    }
    return syncFolder(QFileInfo(path).absolutePath(), why);
}
#else
bool writeDurably(const QString& path, const QByteArray& bytes, QString& why)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !f.commit()) {
        why = f.errorString();
        return false;
    }
    return true;
}

bool removeDurably(const QString& path, QString& why)
{
    QFile f(path);
    if (f.exists() && !f.remove()) {
        why = f.errorString();
        return false;
    }
    return true;
}
#endif
