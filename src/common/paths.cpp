/*
 * Locates the files that live beside the executable. Every path starts from executablePath(), so
 * the test override moves the settings file and the sound fallback together; an empty override
 * restores the real path.
 */
#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString g_override;
}

QString executablePath()
{
    return g_override.isEmpty() ? QCoreApplication::applicationFilePath() : g_override;
}

void setExecutablePathForTests(const QString& path)
{
    g_override = path;
}

QString settingsFilePath()
{
    const QFileInfo fi(executablePath());
    const QString base = fi.fileName();
    // Only the last extension goes: "a.b.exe" gives "a.b.ini". A name whose only dot comes first
    // is kept whole.
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? base.left(dot) : base;
    return fi.absolutePath() + QLatin1Char('/') + stem + QLatin1String(".ini");
}

QString executableFolder()
{
    return QFileInfo(executablePath()).absolutePath() + QLatin1Char('/');
}

QString soundFilePath(const QString& fileName)
{
    const QFileInfo here(QDir::current(), fileName);
    if (here.isFile())
        return here.absoluteFilePath();
    const QFileInfo beside(QDir(executableFolder()), fileName);
    return beside.isFile() ? beside.absoluteFilePath() : QString();
}
