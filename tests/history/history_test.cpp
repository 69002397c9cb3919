// The history of hand-offs read from a database of its own on the test Firebird server: rows of
// three days around one, a cancelled row, rows of the same second, a hostile text; the journal's
// waiting orders; a database that freezes during the read.
#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/fb_status.h"
#include "history/history.h"
#include "history_rows.h"
#include "pos/journal.h"
#include "support/firebird_env.h"
#include "support/tcp_tools.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using State = pos::HistoryRow::State;

const QLocale kBrasil(QLocale::Portuguese, QLocale::Brazil);
const QString kHostileId = QStringLiteral("1' OR 1=1"); // ORDER_ID holds 10 characters
const QString kHostileName = QStringLiteral("x'); DELETE FROM PEDIDOSWEB; --");

} // namespace

class HistoryDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!fbtest::configured() || !fbtest::reachable())
            return;
        folder = new QTemporaryDir;
        ASSERT_TRUE(fbtest::makeServerWritable(folder->path()));
        path = folder->filePath(QStringLiteral("HISTORICO.FDB"));
        fbtest::createFreshDatabase(path);
        FbConnection c;
        fbtest::configure(c, path);
        c.open();
        // In the order of writing, so CODIGO grows down the list.
        const std::vector<fbtest::HandOffRow> rows = {
            {"03-04-2024  23:59:59", "7006", "Véspera", {}, 10, "N", "ZR-7006"},
            {"03-05-2024  09:15:00", "7001", "Ana Souza", {}, 1234.5, "N", "ZR-7001"},
            {"03-05-2024  10:00:00", kHostileId, kHostileName, {}, 1, "N", "ZR-" + kHostileId.left(4)},
            {"03-05-2024  14:07:09", "7002", "João Lima", {}, 89.9, "Y", "ZR-7002"},
            {"03-05-2024  14:07:09", "7003", "Bia Reis", {}, 0, "N", "ZR-7003"},
            {"03-05-2024  23:59:59", "7004", {}, "Só no NOME", 12345.67, nullptr, "ZR-7004"},
            {"03-06-2024  00:00:00", "7005", "Dia seguinte", {}, 5, "N", "ZR-7005"},
        };
        fbtest::insertHandOffs(c, rows);
    }

    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        ZORU_REQUIRE_FIREBIRD();
        ASSERT_FALSE(path.isEmpty());
        fbtest::configure(conn, path);
        conn.open();
    }

    void TearDown() override { setFbCallBoundMs(10000); }

    static inline QTemporaryDir* folder = nullptr;
    static inline QString path;
    FbConnection conn;
};

// The day's rows, newest first (rows of one second by CODIGO, the later first), each with its
// columns; the days before and after hold only their own; the bounds are midnights.
TEST_F(HistoryDb, TheDaysHandOffsNewestFirstWithTheirColumns)
{
    const std::vector<pos::HistoryRow> day = pos::readHandOffs(conn, QDate(2024, 3, 5), kBrasil);
    ASSERT_EQ(orderIds(day), (QStringList{"7004", "7003", "7002", kHostileId, "7001"}));
    const struct {
        QString time, hubCode, customer, total;
        State state;
    } expected[] = {
        {"23:59:59", "ZR-7004", "Só no NOME", "R$ 12.345,67",
         State::Cancelled}, // CLIENTE NULL; CANCELADO NULL
        {"14:07:09", "ZR-7003", "Bia Reis", "R$ 0,00", State::Sent},
        {"14:07:09", "ZR-7002", "João Lima", "R$ 89,90", State::Cancelled},
        {"10:00:00", "ZR-1' O", kHostileName, "R$ 1,00", State::Sent}, // verbatim, and the table is whole
        {"09:15:00", "ZR-7001", "Ana Souza", "R$ 1.234,50", State::Sent},
    };
    for (size_t i = 0; i < day.size(); ++i) {
        SCOPED_TRACE(day[i].orderId.toStdString());
        EXPECT_EQ(day[i].time, expected[i].time);
        EXPECT_EQ(day[i].hubCode, expected[i].hubCode);
        EXPECT_EQ(day[i].customer, expected[i].customer);
        EXPECT_EQ(day[i].total, expected[i].total);
        EXPECT_EQ(day[i].state, expected[i].state);
        EXPECT_TRUE(day[i].reason.isEmpty());
    }

    const struct {
        QDate day;
        QStringList orderIds;
    } others[] = {{QDate(2024, 3, 4), {"7006"}}, {QDate(2024, 3, 6), {"7005"}}, {QDate(2024, 3, 7), {}}};
    for (const auto& o : others)
        EXPECT_EQ(orderIds(pos::readHandOffs(conn, o.day, kBrasil)), o.orderIds)
            << qPrintable(o.day.toString());
    EXPECT_FALSE(conn.inTransaction());
}

// The journal's entries as waiting rows, newest first: one of the day shown with its time, one of
// another day with its date, each with the reason of its last failed resolution.
TEST(HistoryWaiting, JournalEntriesAreWaitingRowsWithTheirReason)
{
    QTemporaryDir dir;
    pos::Journal journal(dir.filePath(QStringLiteral("diario")));
    const struct {
        const char* orderId;
        const char* createdAt;
        const char* lastError;
        double total;
    } entries[] = {
        {"9001", "2024-03-04T22:10:00", "O BANCO DE DADOS NÃO RESPONDEU EM 10 SEGUNDOS.", 1234.5},
        {"9002", "2024-03-05T08:00:05", "", 7},
    };
    for (const auto& e : entries) {
        pos::PosOrder p;
        p.orderId = QLatin1String(e.orderId);
        p.id = QStringLiteral("ZR-") + p.orderId;
        p.cliente = QStringLiteral("Cliente ") + p.orderId;
        p.valorTotal = e.total;
        pos::JournalEntry entry = pos::Journal::newEntry(QStringLiteral("88"), p);
        entry.createdAt = QLatin1String(e.createdAt);
        entry.lastError = QString::fromUtf8(e.lastError);
        journal.put(entry);
    }
    const auto rows = pos::waitingRows(journal.peek(), QDate(2024, 3, 5), kBrasil);
    ASSERT_EQ(orderIds(rows), (QStringList{"9002", "9001"}));
    EXPECT_EQ(rows[0].time, "08:00:05");
    EXPECT_EQ(rows[1].time, "04/03/2024 22:10:00");
    EXPECT_EQ(rows[0].reason, "");
    EXPECT_EQ(rows[1].reason, QStringLiteral("O BANCO DE DADOS NÃO RESPONDEU EM 10 SEGUNDOS."));
    EXPECT_EQ(rows[1].hubCode, "ZR-9001");
    EXPECT_EQ(rows[1].customer, "Cliente 9001");
    EXPECT_EQ(rows[1].total, "R$ 1.234,50");
    for (const auto& r : rows)
        EXPECT_EQ(r.state, State::Waiting);

    pos::HistoryRow sent;
    sent.orderId = QStringLiteral("7001");
    EXPECT_EQ(orderIds(pos::mergeHistory(rows, {sent})), (QStringList{"9002", "9001", "7001"}));
}

// A database that stops answering in the middle of the read: the call returns within its bound
// with the program's time-out error, and the window's timers keep firing meanwhile.
TEST_F(HistoryDb, ADatabaseFrozenDuringTheReadEndsInAClearErrorWithoutFreezing)
{
    TcpProxy proxy(3050);
    FbConnection viaProxy;
    fbtest::configure(viaProxy, path, QStringLiteral("127.0.0.1/%1").arg(proxy.port()));
    viaProxy.open();
    setFbCallBoundMs(1500);
    proxy.freeze(true);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    try {
        pos::readHandOffs(viaProxy, QDate(2024, 3, 5), kBrasil);
        FAIL() << "a frozen database cannot answer";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.has(kFbCallTimedOut)) << e.what();
        EXPECT_TRUE(e.text().contains(QStringLiteral("NÃO RESPONDEU"))) << e.what();
    }
    EXPECT_GE(ticks, 10);
    EXPECT_FALSE(viaProxy.connected());
    proxy.cut();
}
