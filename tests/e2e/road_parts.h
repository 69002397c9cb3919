#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;

namespace e2e {

// The rectangle [x, y, w, h] of a state field.
QRect rectOf(const QJsonObject& state, const QString& field);

// The hub simulator executable over HTTPS with a CA of its own, on a free loopback port. Its
// standard output (one line per request) is its request log.
class HubProcess {
public:
    explicit HubProcess(const QString& workDir);
    ~HubProcess();
    // Makes the certificates and starts it; false with the reason in error().
    bool start(const QString& token);
    void stop();
    QString error() const { return m_error; }
    QString baseUrl() const { return m_baseUrl; } // https://127.0.0.1:<port>/v2/orders/
    int port() const { return m_port; }
    QString caFile() const { return m_dir + QStringLiteral("/certs/ca.pem"); }
    QStringList log() const;

private:
    QString m_dir;
    QString m_baseUrl;
    QString m_error;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

// The real program, run from a folder of its own that plays its installation folder: the
// executable, its two sounds, its settings file and the suite's quentar.ini.
class ProgramRun {
public:
    explicit ProgramRun(const QString& workDir);
    ~ProgramRun();
    QString folder() const { return m_folder; }
    // Copies the executable and the sounds and writes both settings files.
    bool install(const HubProcess& hub, const QString& token, const QString& dbServer, const QString& dbPath,
                 const QString& dbPassword);
    bool start(const QProcessEnvironment& desktop);
    void stop();
    bool running() const;
    QString output() const;

    // What the operator sees, as the program's automation switch tells it; empty when it does not
    // answer within a few seconds.
    QJsonObject state();
    // Polls the state until the condition holds or the time is up; the last state read is left in
    // `last`.
    bool waitFor(const std::function<bool(const QJsonObject&)>& condition, int timeoutMs, QJsonObject* last);

private:
    QString m_dir;
    QString m_folder;
    QString m_socket;
    std::unique_ptr<QProcess> m_process;
};

// A fresh point-of-sale database with the suite's two tables, so the rows the test finds are the
// ones this run wrote.
bool createFreshDatabase(const QString& server, const QString& path, const QString& password, QString* error);

// The rows of a query on that database, each field as text, in the order of `fields`.
QList<QStringList> queryRows(const QString& server, const QString& path, const QString& password,
                             const QString& sql, const QStringList& fields, const QString& orderId);

} // namespace e2e
