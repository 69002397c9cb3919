#pragma once

#include <QString>
#include <algorithm>
#include <stdexcept>
#include <vector>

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
    // `cause`: what failed when the program can tell more than "no answer" (a refused certificate).
    explicit HubError(const QString& text, QString cause = QString())
        : ZoruError(text), m_cause(std::move(cause))
    {
    }
    const QString& cause() const { return m_cause; }

private:
    QString m_cause;
};

// A hub operation that failed before any byte of it could reach the hub (refused connection, name
// lookup, TLS handshake, a key that cannot be sent, another operation holding the turn): the hub
// certainly did not act on it.
class HubNotSentError : public HubError {
public:
    using HubError::HubError;
};

// Carries the client library's error codes, so a caller can tell a lock conflict from a failure.
class DbError : public ZoruError {
public:
    explicit DbError(const QString& text, std::vector<long> codes = {})
        : ZoruError(text), m_codes(std::move(codes))
    {
    }
    bool has(long code) const { return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end(); }
    const std::vector<long>& codes() const { return m_codes; }

private:
    std::vector<long> m_codes;
};

class PrintError : public ZoruError {
public:
    using ZoruError::ZoruError;
};

// A value that cannot be converted (the settings dialog's whole numbers, a JSON text that is no
// order, a date or amount of the order), and also a file of ours that cannot be written (the
// journal's folder or entry): either way what it served stops before anything leaves the station.
class ConversionError : public ZoruError {
public:
    using ZoruError::ZoruError;
};
