#include "common/ini.h"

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
    const bool creating = !QFileInfo::exists(m_path);
    QSaveFile f(m_path);
    f.setDirectWriteFallback(true); // a writable file in a read-only folder
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Before anything is written into it; an existing file keeps the rights it was given.
    if (creating)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(out.data(), static_cast<qint64>(out.size()));
    return f.commit();
}
