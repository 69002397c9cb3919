#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <set>

namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

class FbStatement;

// One attachment to a Firebird database over TCP, configured by name=value parameters:
//   Server     host name or address, optionally "host/port"
//   DataBase   path of the database file as the server sees it
//   User_Name, Password
//   CharSet    character set of the attachment (ISO8859_1: texts travel as Latin-1)
// Other parameters (DriverID, Protocol) are kept but not needed. Opening and every statement wait
// without freezing the window. Without an explicit transaction each statement runs in its own
// transaction, committed at once.
class FbConnection {
public:
    FbConnection();
    ~FbConnection();
    FbConnection(const FbConnection&) = delete;
    FbConnection& operator=(const FbConnection&) = delete;

    QStringList& params() { return m_params; }
    const QStringList& params() const { return m_params; }
    // The value of the first "name=..." parameter (name compared without regard to case).
    QString param(const QString& name) const;

    // Attaches with the parameters. A server that cannot be reached gives up within a few
    // seconds. Throws DbError with the server's message; the connection stays closed then.
    void open();
    // Rolls back an open transaction and detaches; never throws, also when the server has gone.
    void close();
    bool connected() const { return m_attachment != nullptr; }

    enum class Access { ReadWrite, ReadOnly };
    // One explicit transaction for the statements that follow, until commit or rollback. A
    // read-only one lets the server refuse any change made through it.
    void startTransaction(Access access = Access::ReadWrite);
    void commit();
    void rollback();
    bool inTransaction() const { return m_transaction != nullptr; }

    // Runs a client call on this attachment, bounded (fbCallBoundMs): a server that stops answering
    // cuts the attachment off, which is then closed, and the call raises DbError.
    void run(const std::function<void()>& work);

    // How long a statement waits for a row another transaction holds before it fails (seconds).
    void setLockTimeoutSeconds(int seconds) { m_lockTimeout = seconds; }

    // The TCP check before an attach and the server's handshake are each bounded by this.
    void setConnectTimeoutSeconds(int seconds) { m_connectTimeout = seconds; }

    // Creates an empty database (tests, demo). Throws DbError.
    static void createDatabase(const QString& server, const QString& path, const QString& user,
                               const QString& password, const QString& charSet = QStringLiteral("ISO8859_1"));

    // For FbStatement.
    Firebird::IAttachment* attachment() const { return m_attachment; }
    // A new transaction of the kind every statement uses; throws DbError.
    Firebird::ITransaction* newTransaction(Access access = Access::ReadWrite) const;
    Firebird::ITransaction* transaction() const { return m_transaction; }
    void attach(FbStatement* s) { m_statements.insert(s); }
    void detach(FbStatement* s) { m_statements.erase(s); }

private:
    QStringList m_params;
    Firebird::IAttachment* m_attachment = nullptr;
    Firebird::ITransaction* m_transaction = nullptr;
    std::set<FbStatement*> m_statements;
    int m_connectTimeout = 3;
    int m_lockTimeout = 5;
    void abandon();
};

// "host:path" or "host/port:path", as the client library expects it.
QString fbConnectionString(const QString& server, const QString& path);
