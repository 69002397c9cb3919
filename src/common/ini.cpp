#include "common/ini.h"

#include "common/durable_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
// Values are raw bytes: we decode them ourselves.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

struct IniFile::Impl {
    CSimpleIniA ini{false, false, false}; // case-insensitive, as Windows profile files
};

namespace {

// Profile files written by Windows programs are in the ANSI code page; ours are UTF-8.
QString decode(const char* raw)
{
    const QByteArray bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path), d(std::make_unique<Impl>())
{
    d->ini.SetSpaces(false);
}

IniFile::~IniFile() = default;

bool IniFile::exists() const
{
    return QFileInfo::exists(m_path);
}

bool IniFile::load()
{
    d->ini.Reset();
    QFile f(m_path);
    if (!f.exists())
        return true;
    if (!QFileInfo(m_path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    d->ini.LoadData(data.constData(), static_cast<size_t>(data.size()));
    return true;
}

QString IniFile::read(const QString& section, const QString& key, const QString& defaultValue) const
{
    const char* v = d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    return v ? decode(v) : defaultValue;
}

void IniFile::write(const QString& section, const QString& key, const QString& value)
{
    d->ini.SetValue(section.toUtf8().constData(), key.toUtf8().constData(), value.toUtf8().constData());
}

bool IniFile::save()
{
    std::string out;
    if (d->ini.Save(out) < 0)
        return false;
    const QByteArray bytes(out.data(), static_cast<qsizetype>(out.size()));
    // A new file is its owner's alone from its first byte (it holds the hub key); an existing one
    // keeps the rights it was given.
    const QFileInfo existing(m_path);
    if (existing.exists() && !existing.isWritable())
        return false;
    QString why;
    if (writeDurably(m_path, bytes, why, FileRights::KeepExisting))
        return true;
    if (!existing.exists())
        return false;
    // A writable file in a read-only folder is written in place.
    QSaveFile f(m_path);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}
