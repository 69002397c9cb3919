#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary folder that plays the executable's folder: the settings file and quentar.ini that
// the code looks for beside the executable are the ones in this folder. Restores the real path
// when destroyed.
class TempExe {
public:
    TempExe();
    ~TempExe();
    QString dir() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString iniPath() const { return file(QStringLiteral("velcarion-zoru.ini")); }
    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;
    // A key of the settings file's [zoruconfig] section as the program reads it; "<ausente>" when
    // it is not there.
    QString settingsValue(const char* key) const;

private:
    QTemporaryDir m_dir;
};
