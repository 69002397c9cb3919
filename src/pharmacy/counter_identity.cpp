/*
 * Hashes the machine's id and the program's cleaned absolute path into one SHA-1 hex string,
 * worked out once per process for the running program.
 */
#include "pharmacy/counter_identity.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace pos {

QString counterIdentity(const QByteArray& machine, const QString& programPath)
{
    // Windows paths differ in case only when they name the same folder.
    QString path = QDir::cleanPath(QFileInfo(programPath).absoluteFilePath());
#ifdef Q_OS_WIN
    path = path.toLower();
#endif
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(machine);
    // Without a separator, "m" with "/a/b" and "m/a" with "/b" would hash alike.
    h.addData(QByteArrayView("\n"));
    h.addData(path.toUtf8());
    return QString::fromLatin1(h.result().toHex());
}

QString thisCounterIdentity()
{
    // The first call needs a QCoreApplication to exist, for applicationFilePath().
    static const QString id = [] {
        QByteArray machine = QSysInfo::machineUniqueId();
        if (machine.isEmpty())
            machine = QSysInfo::machineHostName().toUtf8();
        return counterIdentity(machine, QCoreApplication::applicationFilePath());
    }();
    return id;
}

} // namespace pos
