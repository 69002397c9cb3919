#include "data/fb_connection.h"

#include "common/errors.h"
#include "common/net.h"
#include "data/db_health.h"
#include "data/fb_library.h"
#include "data/fb_statement.h"
#include "data/fb_status.h"

#include "common/wait.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

using namespace Firebird;

namespace {

constexpr int kDefaultPort = 3050;

struct ServerAddress {
    QString host;
    int port = kDefaultPort;
};

ServerAddress splitServer(const QString& server)
{
    ServerAddress a;
    const QString s = server.trimmed();
    const int slash = s.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        a.host = s;
        return a;
    }
    a.host = s.left(slash);
    bool ok = false;
    const int port = s.mid(slash + 1).toInt(&ok);
    if (ok)
        a.port = port;
    return a;
}

// The attachment parameters; the caller disposes of the builder.
IXpbBuilder* makeDpb(FbStatus& st, const QString& user, const QString& password, const QString& charSet,
                     int connectTimeout)
{
    IXpbBuilder* dpb = fbUtil()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.check();
    dpb->insertString(&st, isc_dpb_user_name, user.toLatin1().constData());
    dpb->insertString(&st, isc_dpb_password, password.toLatin1().constData());
    if (!charSet.isEmpty())
        dpb->insertString(&st, isc_dpb_lc_ctype, charSet.toLatin1().constData());
    // Bounds the wait for the server's handshake once TCP is connected (a peer that never answers).
    dpb->insertInt(&st, isc_dpb_connect_timeout, connectTimeout);
    if (st.failed()) {
        dpb->dispose();
        st.check();
    }
    return dpb;
}

// The attach on a thread of its own, bounded like every other call (fbCallBoundMs): there is no
// attachment yet to cut off, so past the bound (or when the program quits) it is left to end on
// its own, and an attachment it still brings back is let go there.
IAttachment* attachWithin(const std::function<IAttachment*()>& attach)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return attach();
    struct Shared {
        std::mutex m;
        bool abandoned = false;
        bool done = false;
        IAttachment* attachment = nullptr;
        std::exception_ptr failure;
    };
    auto shared = std::make_shared<Shared>();
    waitForSignal(
        [&](const std::function<void()>& done) {
            std::thread([shared, attach, done] {
                IAttachment* a = nullptr;
                std::exception_ptr failure;
                try {
                    a = attach();
                } catch (...) {
                    failure = std::current_exception();
                }
                std::lock_guard lock(shared->m);
                if (shared->abandoned) {
                    if (a) {
                        FbStatus st;
                        a->detach(&st);
                        if (st.failed())
                            a->release();
                    }
                    return;
                }
                shared->attachment = a;
                shared->failure = failure;
                shared->done = true;
                if (QCoreApplication* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(app, done, Qt::QueuedConnection);
            }).detach();
        },
        fbCallBoundMs());
    std::lock_guard lock(shared->m);
    if (!shared->done) {
        shared->abandoned = true;
        throw DbError(
            QStringLiteral("O BANCO DE DADOS NÃO RESPONDEU EM %1 SEGUNDOS.").arg(fbCallBoundMs() / 1000),
            {kFbCallTimedOut});
    }
    if (shared->failure)
        std::rethrow_exception(shared->failure);
    return shared->attachment;
}

} // namespace

QString fbConnectionString(const QString& server, const QString& path)
{
    return server.trimmed().isEmpty() ? path : server.trimmed() + QLatin1Char(':') + path;
}

FbConnection::FbConnection() = default;

FbConnection::~FbConnection()
{
    close();
    for (FbStatement* s : m_statements)
        s->connectionGone();
}

QString FbConnection::param(const QString& name) const
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString& p : m_params)
        if (p.startsWith(prefix, Qt::CaseInsensitive))
            return p.mid(prefix.size());
    return {};
}

void FbConnection::open()
{
    close();
    const QString server = param(QStringLiteral("Server"));
    const QString path = param(QStringLiteral("DataBase"));
    const QString user = param(QStringLiteral("User_Name"));
    const QString password = param(QStringLiteral("Password"));
    const QString charSet = param(QStringLiteral("CharSet"));

    // The client library waits minutes on a host that does not answer; ask the port first.
    if (!server.trimmed().isEmpty()) {
        const ServerAddress a = splitServer(server);
        if (!tcpReachable(a.host, a.port, m_connectTimeout * 1000))
            throw DbError(QStringLiteral("Servidor de banco de dados %1 não responde na porta %2.")
                              .arg(a.host)
                              .arg(a.port));
    }

    const QByteArray target = fbConnectionString(server, path).toLocal8Bit();
    const int timeout = m_connectTimeout;
    m_attachment = attachWithin([=] {
        FbStatus st;
        IXpbBuilder* dpb = makeDpb(st, user, password, charSet, timeout);
        IProvider* provider = fbMaster()->getDispatcher();
        IAttachment* attachment =
            provider->attachDatabase(&st, target.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        provider->release();
        dpb->dispose();
        st.check();
        return attachment;
    });
    fbAttached();
}

void FbConnection::close()
{
    if (!m_attachment)
        return;
    for (FbStatement* s : m_statements)
        s->unprepare();
    // A transaction left open (the server may have gone away) is rolled back first, whatever happens.
    try {
        rollback();
    } catch (const DbError&) {
    }
    IAttachment* attachment = m_attachment;
    m_attachment = nullptr;
    // A rollback cut short by the bound has let the attachment go already.
    if (!attachment)
        return;
    try {
        fbRun(
            [attachment] {
                FbStatus st;
                attachment->detach(&st);
                // A failed detach leaves the interface to us.
                if (st.failed())
                    attachment->release();
            },
            attachment);
    } catch (...) {
    }
}

ITransaction* FbConnection::newTransaction(Access access) const
{
    if (!m_attachment)
        throw DbError(QStringLiteral("A conexão com o banco de dados não está aberta."));
    // Read committed, seeing the latest committed versions, waiting a bounded time on a locked row.
    FbStatus st;
    IXpbBuilder* tpb = fbUtil()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    st.check();
    tpb->insertTag(&st, access == Access::ReadOnly ? isc_tpb_read : isc_tpb_write);
    tpb->insertTag(&st, isc_tpb_read_committed);
    tpb->insertTag(&st, isc_tpb_rec_version);
    tpb->insertTag(&st, isc_tpb_wait);
    tpb->insertInt(&st, isc_tpb_lock_timeout, m_lockTimeout);
    ITransaction* t = nullptr;
    if (!st.failed())
        t = m_attachment->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();
    st.check();
    return t;
}

void FbConnection::run(const std::function<void()>& work)
{
    try {
        fbRun(work, m_attachment);
        // Any answer says the server is there, whoever asked.
        DbHealth::instance().reportAnswered();
    } catch (const DbError& e) {
        if (e.has(kFbCallTimedOut)) {
            abandon();
            // A server that stops answering mid-statement is as down as one that refuses.
            DbHealth::instance().reportFailed(e.text());
        }
        throw;
    }
}

void FbConnection::abandon()
{
    // The attachment was cut off: nothing can be undone or freed on the server any more.
    for (FbStatement* s : m_statements)
        s->unprepare();
    if (m_transaction) {
        m_transaction->release();
        m_transaction = nullptr;
    }
    if (m_attachment) {
        m_attachment->release();
        m_attachment = nullptr;
    }
}

void FbConnection::startTransaction(Access access)
{
    if (m_transaction)
        throw DbError(QStringLiteral("Já existe uma transação aberta no banco de dados."));
    run([this, access] { m_transaction = newTransaction(access); });
}

void FbConnection::commit()
{
    if (!m_transaction)
        return;
    ITransaction* t = m_transaction;
    run([t] {
        FbStatus st;
        t->commit(&st);
        st.check();
    });
    // Only a successful commit ends the transaction; after a failure the caller rolls back.
    m_transaction = nullptr;
}

void FbConnection::rollback()
{
    if (!m_transaction)
        return;
    ITransaction* t = m_transaction;
    m_transaction = nullptr;
    run([t] {
        FbStatus st;
        t->rollback(&st);
        if (st.failed())
            t->release();
        st.check();
    });
}

void FbConnection::createDatabase(const QString& server, const QString& path, const QString& user,
                                  const QString& password, const QString& charSet)
{
    const QByteArray target = fbConnectionString(server, path).toLocal8Bit();
    fbRun([&] {
        FbStatus st;
        IXpbBuilder* dpb = makeDpb(st, user, password, charSet, 10);
        dpb->insertString(&st, isc_dpb_set_db_charset, charSet.toLatin1().constData());
        dpb->insertInt(&st, isc_dpb_page_size, 8192);
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        IProvider* provider = fbMaster()->getDispatcher();
        IAttachment* a = nullptr;
        if (!st.failed())
            a = provider->createDatabase(&st, target.constData(), dpb->getBufferLength(&st),
                                         dpb->getBuffer(&st));
        provider->release();
        dpb->dispose();
        st.check();
        a->detach(&st);
        if (st.failed())
            a->release();
        st.check();
    });
}
