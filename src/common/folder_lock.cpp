#include "common/folder_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

FolderLock::FolderLock(const QString& lockPath)
    : m_path(lockPath), m_lock(std::make_unique<QLockFile>(lockPath))
{
    m_lock->setStaleLockTime(0); // stale only when its process is gone, however long it ran
}

FolderLock::~FolderLock() = default;

namespace {
// Compared as QLockFile writes and compares it: on Windows the COMPUTERNAME variable, which can
// differ from the host name (a lock of this machine would otherwise be taken for another's).
bool isThisMachine(const QString& host)
{
#ifdef Q_OS_WIN
    return host == qEnvironmentVariable("COMPUTERNAME");
#else
    return host == QSysInfo::machineHostName();
#endif
}
} // namespace

bool FolderLock::tryLock()
{
    if (m_lock->tryLock(0))
        return true;
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_path).absolutePath());
    const QString file = QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath());
    qint64 pid = 0;
    QString host, app;
    if (m_lock->error() != QLockFile::LockFailedError) {
        m_failure = QStringLiteral("O VELCARION ZORU NÃO CONSEGUE GRAVAR\rO ARQUIVO DE TRAVA NA PASTA:\r%1\r"
                                   "CONFIRA SE A PASTA EXISTE E SE ESTE\rUSUÁRIO PODE GRAVAR NELA!!!")
                        .arg(folder);
    } else if (m_lock->getLockInfo(&pid, &host, &app) && !host.isEmpty() && !isThisMachine(host)) {
        m_failure =
            QStringLiteral("ESTA PASTA ESTÁ EM USO PELO VELCARION ZORU\rDA ESTAÇÃO %1 (PROCESSO %2).\r"
                           "SE ELE NÃO ESTÁ MAIS ABERTO LÁ,\rAPAGUE O ARQUIVO:\r%3\rE ABRA O PROGRAMA "
                           "DE NOVO!!!")
                .arg(host)
                .arg(pid)
                .arg(file);
    } else {
        m_failure = QStringLiteral("O VELCARION ZORU JÁ ESTÁ ABERTO NESTA PASTA.\r"
                                   "USE A JANELA QUE JÁ ESTÁ ABERTA (ÍCONE PERTO DO RELÓGIO)!!!");
    }
    return false;
}
