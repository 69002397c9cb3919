#pragma once

#include <QString>
#include <memory>

// An INI file with the behaviour of Windows profile files: sections and keys are found whatever
// their letter case, values are raw text (no quoting or escaping), and saving keeps the other
// sections, keys and comments. CRLF and LF line ends both read.
class IniFile {
public:
    explicit IniFile(const QString& path);
    ~IniFile();

    bool exists() const;
    // Loads the file; a missing file reads as empty. False when the file is there but could not
    // be read (no right to it, not a file): it then reads as empty and must not be saved over.
    bool load();
    QString read(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    void write(const QString& section, const QString& key, const QString& value);
    // Writes the file; false when it cannot be written. A file it creates is readable by its owner
    // only, as it holds the hub key and the database passwords.
    bool save();
    const QString& path() const { return m_path; }

private:
    QString m_path;
    struct Impl;
    std::unique_ptr<Impl> d;
};
