/*
 * Points the program's executable path into a temporary folder for as long as the object lives,
 * and lets a test write, read and query files there.
 */
#include "support/temp_exe.h"

#include "common/ini.h"

#include "common/paths.h"

#include <QFile>

TempExe::TempExe()
{
    setExecutablePathForTests(m_dir.filePath(QStringLiteral("velcarion-zoru")));
}

TempExe::~TempExe()
{
    setExecutablePathForTests(QString());
}

void TempExe::write(const QString& name, const QByteArray& content) const
{
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QByteArray TempExe::read(const QString& name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString TempExe::settingsValue(const char* key) const
{
    // Loads the file afresh on each call, so changes made since the last one are seen.
    IniFile ini(iniPath());
    ini.load();
    return ini.read(QStringLiteral("zoruconfig"), QString::fromLatin1(key), QStringLiteral("<ausente>"));
}
