#include "common/errors.h"
#include "data/db_health.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/fb_status.h"
#include "support/firebird_env.h"
#include "support/tcp_tools.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

void insertPedido(FbConnection& c, const QString& orderId)
{
    FbStatement s(c);
    s.prepare(QStringLiteral(
        "INSERT INTO PEDIDOSWEB (CODIGO, ORDER_ID) VALUES (GEN_ID(GEN_PEDIDOSWEB_ID, 1), :ID)"));
    s.setText(QStringLiteral("ID"), orderId);
    s.execute();
}

TEST(FbConnectionTest, AttachmentReallyUsesIso8859_1)
{
    ZORU_REQUIRE_FIREBIRD();
    FbConnection c;
    fbtest::configure(c, fbtest::database());
    c.open();
    ASSERT_TRUE(c.connected());
    FbStatement s(c);
    s.execute(QStringLiteral("SELECT C.RDB$CHARACTER_SET_NAME AS CS FROM MON$ATTACHMENTS A "
                             "JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID "
                             "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    ASSERT_EQ(s.rowCount(), 1);
    EXPECT_EQ(s.asString(QStringLiteral("CS")), QStringLiteral("ISO8859_1"));
}

TEST(FbConnectionTest, RefusedPasswordOrMissingFileGivesTheServerMessage)
{
    ZORU_REQUIRE_FIREBIRD();
    struct Case {
        QString db;
        QString password;
        QString expected;
    };
    const Case cases[] = {
        {fbtest::database(), QStringLiteral("errada"), QStringLiteral("user name and password")},
        {QStringLiteral("/tmp/nao-existe/QUENTAR.FDB"), fbtest::password(),
         QStringLiteral("/tmp/nao-existe/QUENTAR.FDB")},
    };
    for (const Case& k : cases) {
        FbConnection c;
        fbtest::configure(c, k.db, fbtest::host(), k.password);
        try {
            c.open();
            ADD_FAILURE() << "opened " << qPrintable(k.db);
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(k.expected)) << e.what();
        }
        EXPECT_FALSE(c.connected());
    }
}

// The server goes away while a transaction is open (a proxy between client and server drops
// every connection, so the shared test server keeps running for the other tests).
TEST(FbConnectionTest, ServerGoneWithOpenTransactionFailsCleanly)
{
    ZORU_REQUIRE_FIREBIRD();
    const QString id = fbtest::uniqueMarker();
    {
        TcpProxy proxy(3050);
        FbConnection c;
        fbtest::configure(c, fbtest::database(), fbtest::host() + QStringLiteral("/%1").arg(proxy.port()));
        c.open();
        FbStatement s(c);
        c.startTransaction();
        insertPedido(c, id);
        s.prepare(QStringLiteral("SELECT COUNT(*) AS N FROM PEDIDOSWEB"));

        proxy.cut();
        EXPECT_THROW(s.execute(), DbError);
        EXPECT_THROW(c.commit(), DbError);
        EXPECT_TRUE(c.inTransaction());
        c.close();
        EXPECT_FALSE(c.connected());
        EXPECT_FALSE(c.inTransaction());
        EXPECT_THROW(s.execute(), DbError);
        // Opening again finds nobody there.
        EXPECT_THROW(c.open(), DbError);
    }
    FbConnection direct;
    fbtest::configure(direct, fbtest::database());
    direct.open();
    EXPECT_EQ(fbtest::countOrderRows(direct, id), 0);
}

TEST(FbConnectionTest, CloseRollsBackAnOpenTransaction)
{
    ZORU_REQUIRE_FIREBIRD();
    const QString id = fbtest::uniqueMarker();
    FbConnection c;
    fbtest::configure(c, fbtest::database());
    c.open();
    c.startTransaction();
    insertPedido(c, id);
    c.close();
    c.open();
    EXPECT_EQ(fbtest::countOrderRows(c, id), 0);
}

// A server that takes the connection and stops answering in the middle of the attach: the attach
// gives up at the call bound, however long the handshake is allowed; and a close on a server that
// froze with a transaction open ends within the bound too, as the program's exit needs.
TEST(FbConnectionTest, AFrozenServerHoldsNeitherTheAttachNorTheClose)
{
    ZORU_REQUIRE_FIREBIRD();
    setFbCallBoundMs(1000);
    {
        TcpProxy proxy(3050);
        proxy.freeze(true);
        FbConnection c;
        c.setConnectTimeoutSeconds(60);
        fbtest::configure(c, fbtest::database(), fbtest::host() + QStringLiteral("/%1").arg(proxy.port()));
        QElapsedTimer waited;
        waited.start();
        EXPECT_THROW(c.open(), DbError);
        EXPECT_LT(waited.elapsed(), 30000);
        EXPECT_FALSE(c.connected());
        proxy.cut();
    }
    {
        TcpProxy proxy(3050);
        FbConnection c;
        fbtest::configure(c, fbtest::database(), fbtest::host() + QStringLiteral("/%1").arg(proxy.port()));
        c.open();
        c.startTransaction();
        insertPedido(c, fbtest::uniqueMarker());
        proxy.freeze(true);
        QElapsedTimer waited;
        waited.start();
        c.close();
        EXPECT_LT(waited.elapsed(), 10000);
        EXPECT_FALSE(c.connected());
        proxy.cut();
    }
    setFbCallBoundMs(10000);
}

// A host that never answers: the attempt ends in seconds, and the window's timers keep running.
TEST(FbConnectionTest, SilentServerGivesUpWhileTimersRun)
{
    for (const auto mode : {SilentPort::Mode::AcceptsSilently, SilentPort::Mode::DropsConnects}) {
        SilentPort silent(mode);
        FbConnection c;
        c.setConnectTimeoutSeconds(1);
        fbtest::configure(c, QStringLiteral("/tmp/x.fdb"), QStringLiteral("127.0.0.1/%1").arg(silent.port()));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        EXPECT_THROW(c.open(), DbError);
        EXPECT_GT(ticks, 20);
        EXPECT_FALSE(c.connected());
    }
}

// Work that runs by itself talks to the database from a worker: a server that freezes under a
// statement costs that worker the call's bound, as it costs the window, and the program's view of
// the database then says it is down.
TEST(FbConnectionTest, AFrozenServerHoldsAWorkerNoLongerThanTheBound)
{
    ZORU_REQUIRE_FIREBIRD();
    DbHealth::instance().resetForTests();
    setFbCallBoundMs(1000);
    TcpProxy proxy(3050);
    qint64 waitedMs = -1;
    bool threw = false;
    std::thread worker([&] {
        FbConnection c;
        fbtest::configure(c, fbtest::database(), fbtest::host() + QStringLiteral("/%1").arg(proxy.port()));
        c.open();
        proxy.freeze(true);
        QElapsedTimer waited;
        waited.start();
        try {
            FbStatement s(c);
            s.execute(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS"));
        } catch (const DbError& e) {
            threw = e.has(kFbCallTimedOut);
        }
        waitedMs = waited.elapsed();
        c.close();
    });
    worker.join();
    proxy.cut();
    setFbCallBoundMs(10000);
    EXPECT_TRUE(threw);
    EXPECT_GE(waitedMs, 900);
    EXPECT_LT(waitedMs, 8000);
    EXPECT_TRUE(DbHealth::instance().down());
    DbHealth::instance().resetForTests();
}

} // namespace
