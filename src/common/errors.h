#pragma once

#include <QString>
#include <stdexcept>

// Errors carry a Portuguese text meant for the operator; what() gives it as UTF-8.
class ZoruError : public std::runtime_error {
public:
    explicit ZoruError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

class HubError : public ZoruError {
public:
    using ZoruError::ZoruError;
};

class DbError : public ZoruError {
public:
    using ZoruError::ZoruError;
};

class PrintError : public ZoruError {
public:
    using ZoruError::ZoruError;
};

// A value that cannot be converted (the settings dialog's whole numbers, a JSON text that is no order).
class ConversionError : public ZoruError {
public:
    using ZoruError::ZoruError;
};
