// Several counters of one pharmacy on one database: each pending order printed once among them,
// whatever the printer, the database or a dead counter does.
#include "common/clock.h"
#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/fb_status.h"
#include "hub/ZoruUNT.h"
#include "pharmacy/pharmacy_counter.h"
#include "pharmacy/pharmacy_ledger.h"
#include "support/firebird_env.h"
#include "support/tcp_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <utility>

namespace {

const QDateTime kStart(QDate(2026, 12, 17), QTime(9, 0));

QString orderJson()
{
    QFile f(QStringLiteral(ZORU_TEST_DATA "/order-full.json"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One database of the suite's tables for the test, and the counters on it.
class Pharmacy : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fbtest::configured())
            GTEST_SKIP() << "no test Firebird server";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(fbtest::makeServerWritable(dir.path()));
        db = dir.filePath(QStringLiteral("farmacia.fdb"));
        fbtest::createFreshDatabase(db);
        json = orderJson();
        ASSERT_FALSE(json.isEmpty());
    }

    // A counter with its own file, printer and switch for the database.
    struct Counter {
        QString name;
        QString id;                          // its identity (machine and folder); the name unless set
        std::function<void()> whileReading;  // runs once, inside its next order reads
        std::function<void()> whilePrinting; // runs once, inside its next printout
        bool databaseUp = true;
        quint16 port = 0; // through a proxy when set
        int refuseNext = 0;
        QStringList printed;
        std::unique_ptr<pos::PharmacyCounter> core;
    };

    Counter& counter(const QString& name, const QString& id = QString())
    {
        auto c = std::make_unique<Counter>();
        c->name = name;
        c->id = id.isEmpty() ? QStringLiteral("id-") + name : id;
        Counter* raw = c.get();
        start(*raw);
        counters.push_back(std::move(c));
        return *raw;
    }

    // A new process of the same counter: same file, nothing in memory.
    void start(Counter& c)
    {
        pos::CounterPorts ports;
        ports.openDatabase = [this, &c](FbConnection& conn) {
            if (!c.databaseUp)
                return false;
            const QString server = c.port ? QStringLiteral("127.0.0.1/%1").arg(c.port) : fbtest::host();
            fbtest::configure(conn, db, server);
            try {
                conn.open();
                return true;
            } catch (const ZoruError&) {
                return false;
            }
        };
        ports.readOrders = [this, &c](const QStringList& ids) {
            if (auto once = std::exchange(c.whileReading, nullptr))
                once();
            std::vector<OrderRead> out;
            for (const QString& id : ids)
                out.push_back({id, QString(), true, 200, json, QString()});
            return out;
        };
        ports.print = [&c](const QStringList& lines) {
            if (auto once = std::exchange(c.whilePrinting, nullptr))
                once();
            if (c.refuseNext > 0) {
                --c.refuseNext;
                throw PrintError(QStringLiteral("impressora recusou"));
            }
            c.printed << lines.join(QLatin1Char('\n'));
            return true;
        };
        ports.counterId = c.id;
        c.core = std::make_unique<pos::PharmacyCounter>(
            std::move(ports), dir.filePath(c.id + QStringLiteral("-impressos.txt")));
    }

    pos::RoundOutcome refresh(Counter& c, const QStringList& pending, bool autoPrint = true)
    {
        pos::RefreshFacts f;
        f.pending = pending;
        f.autoPrint = autoPrint;
        f.station = c.name;
        f.intervalSecs = 35;
        // The stamp tells which order a printout was: the fixture's order is the same for all ids.
        f.clockCaption = QStringLiteral("lista de ") + c.name;
        const size_t before = c.printed.size();
        pos::RoundOutcome out = c.core->run(f);
        EXPECT_EQ(size_t(c.printed.size() - before), size_t(out.printed.size())) << qPrintable(c.name);
        return out;
    }

    // How often each order was printed among all counters.
    std::map<QString, int> printouts() const
    {
        std::map<QString, int> n;
        for (const auto& c : printedBy)
            for (const QString& id : c.second)
                ++n[id];
        return n;
    }

    void note(Counter& c, const pos::RoundOutcome& out)
    {
        for (const QString& id : out.printed)
            printedBy[c.id] << id;
    }

    // A statement on the test's own connection to the database.
    void sql(const QString& text)
    {
        FbConnection admin;
        fbtest::configure(admin, db);
        admin.open();
        FbStatement s(admin);
        s.execute(text);
    }

    // Time passes on the database server: every moment the program's tables hold moves back. The
    // counters' own clocks are not asked.
    void serverTimePasses(int secs)
    {
        const char* const stamps[][2] = {
            {"ZORU_ABERTURAS", "MOMENTO"},        {"ZORU_BALCOES", "ULTIMA_LISTA"},
            {"ZORU_ESTACOES", "ULTIMA_LISTA"},    {"ZORU_IMPRESSOES", "MOMENTO"},
            {"ZORU_IMPRESSOES", "VALIDADE"},      {"ZORU_CANCELAMENTOS", "MOMENTO"},
            {"ZORU_CANCELAMENTOS", "EXIBIDO_EM"}, {"ZORU_CANCELAMENTOS", "CIENTE_EM"}};
        for (const auto& t : stamps)
            sql(QStringLiteral("UPDATE %1 SET %2 = DATEADD(SECOND, -%3, %2)")
                    .arg(QLatin1String(t[0]), QLatin1String(t[1]))
                    .arg(secs));
    }

    QTemporaryDir dir;
    QString db;
    QString json;
    std::vector<std::unique_ptr<Counter>> counters;
    std::map<QString, QStringList> printedBy;
};

} // namespace

TEST_F(Pharmacy, ThreeCountersPrintEachPendingOrderOnceWhateverTheirOrder)
{
    zclock::ManualClock clock(kStart);
    Counter& a = counter(QStringLiteral("BALCAO 1"));
    Counter& b = counter(QStringLiteral("BALCAO 2"));
    Counter& c = counter(QStringLiteral("CAIXA"));
    const QStringList first{"9101", "9102", "9103"};
    const QStringList later{"9101", "9102", "9103", "9104", "9105"};
    // B's printer refuses its first order: given back at once, printed by the next counter.
    b.refuseNext = 1;
    for (Counter* k : {&b, &a, &c})
        note(*k, refresh(*k, first));
    clock.advanceSecs(35);
    for (Counter* k : {&c, &b, &a, &c})
        note(*k, refresh(*k, later));
    const auto n = printouts();
    for (const QString& id : later)
        EXPECT_EQ(n.count(id) ? n.at(id) : 0, 1) << qPrintable(id);
    // What B's printer refused, B gave back: the next counter printed it.
    EXPECT_TRUE(printedBy[a.id].contains(QStringLiteral("9101")));

    // The round counts the counters watching; the table knows who printed what.
    const pos::RoundOutcome out = refresh(a, later);
    EXPECT_EQ(out.activeStations, 3);
    pos::PrintedIn where;
    ASSERT_TRUE(a.core->printedInPharmacy(QStringLiteral("9104"), where));
    EXPECT_TRUE(where.printed);
    EXPECT_TRUE(printedBy[QStringLiteral("id-") + where.station].contains(QStringLiteral("9104")));

    // A counter silent for more than three of its intervals, by the server's clock, no longer
    // counts; what the counters' own clocks say does not enter.
    serverTimePasses(3 * 35 + 5);
    clock.set(kStart.addYears(-3));
    EXPECT_EQ(refresh(a, later).activeStations, 1);
    const QList<pos::StationSeen> seen = a.core->stations();
    ASSERT_EQ(seen.size(), 3);
    const QDateTime serverNow = seen[0].serverNow;
    EXPECT_FALSE(seen[0].silentAt(serverNow)); // BALCAO 1, just now
    EXPECT_TRUE(seen[1].silentAt(serverNow));
    EXPECT_EQ(pos::stationStateText(seen[0], serverNow), QStringLiteral("Atualizando"));
    EXPECT_EQ(pos::stationStateText(seen[1], serverNow),
              QStringLiteral("SEM ATUALIZAR DESDE ") + seen[1].lastList.toString(QStringLiteral("HH:mm")));
}

TEST_F(Pharmacy, AClaimLeftByADeadCounterIsTakenOverAfterTwoMinutesOrAtOnceByItsRestart)
{
    zclock::ManualClock clock(kStart);
    Counter& a = counter(QStringLiteral("BALCAO 1"));
    Counter& b = counter(QStringLiteral("BALCAO 2"));
    // A claims and dies before printing: its claim is in the table, nothing on paper.
    {
        FbConnection conn;
        fbtest::configure(conn, db);
        conn.open();
        pos::PharmacyLedger ledger(conn);
        ledger.prepareTables();
        const pos::RoundAnswer won = ledger.round({a.name, 35, {"9201", "9202"}, {}, a.id, {}});
        EXPECT_EQ(won.claimed, (QStringList{"9201", "9202"}));
    }
    // B's clock a day ahead takes nothing over: the lease runs on the server's clock.
    clock.advanceSecs(24 * 3600);
    serverTimePasses(pos::kClaimTakeoverSecs - 15);
    note(b, refresh(b, {"9201"}));
    EXPECT_TRUE(b.printed.isEmpty()) << "taken over too early";
    serverTimePasses(20);
    note(b, refresh(b, {"9201"}));
    EXPECT_EQ(printedBy[b.id], QStringList{"9201"});
    // A starts again: its own claim is its to print, at once.
    start(a);
    note(a, refresh(a, {"9201", "9202"}));
    EXPECT_EQ(printedBy[a.id], QStringList{"9202"});
    for (const auto& [id, times] : printouts())
        EXPECT_EQ(times, 1) << qPrintable(id);
}

TEST_F(Pharmacy, WithoutTheDatabaseACounterStillPrintsAndSharesItWhenTheDatabaseReturns)
{
    zclock::ManualClock clock(kStart);
    TcpProxy proxy(3050);
    Counter& a = counter(QStringLiteral("BALCAO 1"));
    Counter& b = counter(QStringLiteral("BALCAO 2"));
    a.port = proxy.port();
    note(a, refresh(a, {"9301"}));
    note(b, refresh(b, {"9301", "9302"}));
    EXPECT_EQ(printedBy[b.id], QStringList{"9302"});
    note(a, refresh(a, {"9301", "9302"})); // learns that B printed 9302

    // The database goes away under A's open connection, then cannot be reached at all.
    proxy.cut();
    clock.advanceSecs(35);
    pos::RoundOutcome out = refresh(a, {"9301", "9302", "9303"});
    note(a, out);
    EXPECT_FALSE(out.databaseAnswered);
    // Nothing it knows was printed in the pharmacy prints again; the new order is not missed.
    EXPECT_EQ(out.printed, QStringList{"9303"});
    a.databaseUp = false;
    clock.advanceSecs(35);
    out = refresh(a, {"9301", "9302", "9303"});
    EXPECT_TRUE(out.printed.isEmpty());
    pos::PrintedIn where;
    ASSERT_TRUE(a.core->printedInPharmacy(QStringLiteral("9303"), where)); // from its own file
    EXPECT_EQ(where.station, a.name);

    // Back: its printout reaches the table before any other counter claims the order.
    a.databaseUp = true;
    a.port = 0;
    clock.advanceSecs(35);
    out = refresh(a, {"9301", "9302", "9303"});
    EXPECT_TRUE(out.databaseAnswered);
    note(b, refresh(b, {"9301", "9302", "9303"}));
    ASSERT_TRUE(b.core->printedInPharmacy(QStringLiteral("9303"), where));
    EXPECT_EQ(where.station, a.name);
    EXPECT_EQ(where.moment, kStart.addSecs(35));
    EXPECT_EQ(pos::secondCopyLine(where), QStringLiteral("2ª VIA - impresso antes em BALCAO 1 às 09:00"));
    for (const auto& [id, times] : printouts())
        EXPECT_EQ(times, 1) << qPrintable(id);
}

TEST(SecondCopyLine, SaysOnlyWhatTheRecordKnows)
{
    const QDateTime at(QDate(2026, 12, 17), QTime(14, 5));
    const QDateTime dayOnly(QDate(2026, 12, 17), QTime(0, 0));
    const struct {
        pos::PrintedIn before;
        const char* line;
    } cases[] = {
        {{QStringLiteral("BALCAO 2"), at, true}, "2ª VIA - impresso antes em BALCAO 2 às 14:05"},
        // Recorded by an older version: no station, or only the day, or neither.
        {{QString(), at, true}, "2ª VIA - impresso antes às 14:05"},
        {{QStringLiteral("BALCAO 2"), dayOnly, true},
         "2ª VIA - impresso antes em BALCAO 2 no dia 17/12/2026"},
        {{QStringLiteral("  "), dayOnly, true}, "2ª VIA - impresso antes no dia 17/12/2026"},
        {{QString(), QDateTime(), true}, "2ª VIA - impresso antes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pos::secondCopyLine(c.before), QString::fromUtf8(c.line));
}

TEST_F(Pharmacy, WithAutoPrintOffTheRoundIsOnlyTheHeartbeat)
{
    zclock::ManualClock clock(kStart);
    Counter& a = counter(QStringLiteral("BALCAO 1"));
    const pos::RoundOutcome out = refresh(a, {"9401"}, false);
    EXPECT_TRUE(out.databaseAnswered);
    EXPECT_TRUE(out.printed.isEmpty());
    EXPECT_EQ(out.activeStations, 1);
    pos::PrintedIn where;
    EXPECT_FALSE(a.core->printedInPharmacy(QStringLiteral("9401"), where));
}

TEST_F(Pharmacy, OneFailureIsToldOnceUntilAPrintoutSucceeds)
{
    zclock::ManualClock clock(kStart);
    Counter& a = counter(QStringLiteral("BALCAO 1"));
    a.refuseNext = 2;
    EXPECT_EQ(refresh(a, {"9501"}).messages.size(), 1);
    EXPECT_TRUE(refresh(a, {"9501"}).messages.isEmpty()); // still failing, already told
    note(a, refresh(a, {"9501"}));
    a.refuseNext = 1;
    const pos::RoundOutcome out = refresh(a, {"9501", "9502"});
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_TRUE(out.messages[0].contains(QStringLiteral("9502")));
    EXPECT_EQ(printedBy[a.id], QStringList{"9501"});
}

// Counters loading one order see each other for ten minutes, then see who sent it; each keeps its
// own records for a day; a database that stops answering gives no line, within its bound.
TEST_F(Pharmacy, ACounterLoadingAnOrderSeesWhoElseHasItOpenAndWhoSentIt)
{
    Counter& a = counter(QStringLiteral("BALCAO 1"));
    Counter& b = counter(QStringLiteral("BALCAO 2"));
    Counter& c = counter(QStringLiteral("CAIXA"));
    auto open = [](Counter& k, const char* order) {
        return k.core->orderOpened(k.name, QLatin1String(order));
    };

    EXPECT_EQ(open(a, "9401"), QString());
    serverTimePasses(3 * 60 + 20);
    EXPECT_EQ(open(b, "9401"), QStringLiteral("PEDIDO ABERTO TAMBÉM EM BALCAO 1 HÁ 3 MIN"));
    EXPECT_EQ(open(b, "9402"), QString()) << "another order";
    serverTimePasses(60);
    EXPECT_EQ(open(a, "9401"), QStringLiteral("PEDIDO ABERTO TAMBÉM EM BALCAO 2 HÁ 1 MIN"));
    // Ten minutes after the last load of each, nobody has it open any more.
    serverTimePasses(10 * 60 + 1);
    EXPECT_EQ(open(c, "9401"), QString());
    serverTimePasses(60);
    EXPECT_EQ(open(a, "9401"), QStringLiteral("PEDIDO ABERTO TAMBÉM EM CAIXA HÁ 1 MIN"));

    FbConnection admin;
    fbtest::configure(admin, db);
    admin.open();
    auto run = [&](const QString& sql) {
        FbStatement s(admin);
        s.execute(sql);
    };
    auto rowsOf = [&](const QString& station) {
        FbStatement s(admin);
        s.execute(
            QStringLiteral("SELECT COUNT(*) AS N FROM ZORU_ABERTURAS WHERE ESTACAO = '%1'").arg(station));
        return s.asInt(QStringLiteral("N"));
    };

    // Handed off by BALCAO 2 (the hand-off's own row): any counter loading it from a stale list
    // is told, its own sender too. A row a hand-off left without its mark sent nothing.
    run(QStringLiteral("INSERT INTO ZORU_PDV_ENVIOS (ORDER_ID, MARCA, PEDIDOWEB, MOMENTO, ESTACAO) VALUES "
                       "('9401', 'm1', 1, '2026-12-17 09:17:00', 'BALCAO 2')"));
    run(QStringLiteral(
        "INSERT INTO ZORU_PDV_ENVIOS (ORDER_ID, MOMENTO) VALUES ('9402', '2026-12-17 09:17:00')"));
    EXPECT_EQ(open(c, "9401"), QStringLiteral("ENVIADO PARA O PDV POR BALCAO 2 ÀS 09:17"));
    EXPECT_EQ(open(b, "9401"), QStringLiteral("ENVIADO PARA O PDV POR BALCAO 2 ÀS 09:17"));
    EXPECT_EQ(open(b, "9402"), QString());
    EXPECT_EQ(open(c, "9402"), QStringLiteral("PEDIDO ABERTO TAMBÉM EM BALCAO 2 HÁ 0 MIN"));
    // Sent by a program that did not name its counter.
    run(QStringLiteral("INSERT INTO ZORU_PDV_ENVIOS (ORDER_ID, MARCA, PEDIDOWEB, MOMENTO) VALUES ('9403', "
                       "'m2', 2, '2026-12-17 09:18:00')"));
    EXPECT_EQ(open(c, "9403"), QStringLiteral("ENVIADO PARA O PDV ÀS 09:18"));

    // A counter's records of a day ago go at its next load; another's stay until its own.
    EXPECT_EQ(open(a, "9406"), QString());
    EXPECT_EQ(rowsOf(QStringLiteral("BALCAO 1")), 2);
    EXPECT_EQ(rowsOf(QStringLiteral("BALCAO 2")), 2);
    serverTimePasses(2 * 24 * 3600);
    EXPECT_EQ(open(a, "9404"), QString());
    EXPECT_EQ(rowsOf(QStringLiteral("BALCAO 1")), 1);
    EXPECT_EQ(rowsOf(QStringLiteral("BALCAO 2")), 2);
    admin.close();

    // The database stops answering under an open connection: no line, and no wait past the bound.
    TcpProxy proxy(3050);
    Counter& d = counter(QStringLiteral("BALCAO 4"));
    d.port = proxy.port();
    EXPECT_EQ(open(d, "9405"), QString());
    proxy.freeze(true);
    setFbCallBoundMs(1500);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(open(d, "9401"), QString());
    EXPECT_LT(t.elapsed(), 8000);
    setFbCallBoundMs(10000);
    proxy.freeze(false);
}

// A claim is a lease on the server's clock: one whose owner still reads is taken over only once
// it has expired, and then the owner, checking right before its printer, leaves it to the new
// owner; a claim renewed at each printout is never taken while its owner prints the rest.
TEST_F(Pharmacy, LeasesAreCheckedRightBeforeThePrinterAndRenewedWhileTheOwnerWorks)
{
    Counter& a = counter(QStringLiteral("BALCAO 1"));
    Counter& b = counter(QStringLiteral("BALCAO 2"));
    const QStringList first{"9601", "9602"};
    // A's reads outlast its leases, and B takes them over meanwhile.
    a.whileReading = [&] {
        serverTimePasses(pos::kClaimTakeoverSecs + 5);
        note(b, refresh(b, first));
    };
    note(a, refresh(a, first));
    EXPECT_EQ(printedBy[b.id], first);
    EXPECT_TRUE(printedBy[a.id].isEmpty());

    // A's reads outlast its leases again, but nobody took them: still A's. While A prints the
    // first, B looks: the others were renewed with it.
    const QStringList second{"9603", "9604", "9605"};
    a.whileReading = [&] { serverTimePasses(pos::kClaimTakeoverSecs + 5); };
    a.whilePrinting = [&] {
        serverTimePasses(pos::kClaimTakeoverSecs - 30);
        note(b, refresh(b, second));
    };
    note(a, refresh(a, second));
    EXPECT_EQ(printedBy[a.id], second);
    for (const auto& [id, times] : printouts())
        EXPECT_EQ(times, 1) << qPrintable(id);
}

// Two counters showing one station name (two folders on one machine, or an ini copied from
// another counter) are two counters: neither takes the other's live claims, each is told once,
// and the stations list shows both.
TEST_F(Pharmacy, TwoCountersOfOneStationNameNeverTakeEachOthersClaims)
{
    Counter& a = counter(QStringLiteral("BALCAO"), QStringLiteral("maquina-1-pasta-a"));
    Counter& b = counter(QStringLiteral("BALCAO"), QStringLiteral("maquina-1-pasta-b"));
    {
        // A claims and is still at work on them.
        FbConnection conn;
        fbtest::configure(conn, db);
        conn.open();
        pos::PharmacyLedger ledger(conn);
        ASSERT_TRUE(ledger.prepareTables());
        ASSERT_EQ(ledger.round({a.name, 35, {"9701", "9702"}, {}, a.id, {}}).claimed.size(), 2);
    }
    const pos::RoundOutcome out = refresh(b, {"9701", "9702", "9703"});
    note(b, out);
    EXPECT_EQ(out.printed, QStringList{"9703"});
    EXPECT_EQ(out.sameNameCounters, 1);

    const QList<pos::StationSeen> seen = b.core->stations();
    ASSERT_EQ(seen.size(), 2);
    for (const pos::StationSeen& s : seen) {
        EXPECT_EQ(s.station, QStringLiteral("BALCAO"));
        EXPECT_TRUE(s.nameShared);
        EXPECT_TRUE(
            pos::stationStateText(s, s.serverNow).endsWith(QStringLiteral("NOME REPETIDO EM OUTRO BALCÃO")));
    }
    EXPECT_NE(seen[0].counterId, seen[1].counterId);
}

// An order id wider than the tables' columns is left out of the round and told once; the round,
// and every other order, go on.
TEST_F(Pharmacy, AnOrderIdTooLongForTheTablesIsSkippedNeverTheRound)
{
    Counter& a = counter(QStringLiteral("BALCAO 1"));
    Counter& b = counter(QStringLiteral("BALCAO 2"));
    const QString longId = QString(150, QLatin1Char('9'));
    pos::RoundOutcome out = refresh(a, {longId, "9801"});
    note(a, out);
    EXPECT_TRUE(out.databaseAnswered);
    EXPECT_EQ(out.printed, QStringList{"9801"});
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_TRUE(out.messages[0].contains(longId.left(20)));
    out = refresh(a, {longId, "9801", "9802"});
    note(a, out);
    EXPECT_TRUE(out.messages.isEmpty());
    out = refresh(b, {longId, "9801", "9802"});
    EXPECT_TRUE(out.databaseAnswered);
    EXPECT_TRUE(out.printed.isEmpty());
    EXPECT_EQ(a.core->orderOpened(a.name, longId), QString());
    const std::vector<pos::FeedCancellation> cancelled{{longId, QStringLiteral("1"), "CANCELED"}};
    EXPECT_TRUE(a.core->lateCancellations(cancelled, a.name).has_value());
}

// A cancellation of an order printed here: noted and shown at once by the counter that notices
// it, at each of its refreshes until a person acknowledges it; at the others once it has waited
// longer than their polling interval (at least a minute) on the server's clock; closed everywhere
// by one acknowledgement. A note whose answer was lost is found and shown, never settled.
TEST_F(Pharmacy, ACancellationIsShownUntilAPersonAcknowledgesIt)
{
    Counter& a = counter(QStringLiteral("BALCAO 1"));
    Counter& b = counter(QStringLiteral("BALCAO 2"));
    note(a, refresh(a, {"9901", "9902"}));
    ASSERT_EQ(printedBy[a.id].size(), 2);
    const pos::FeedCancellation first{QStringLiteral("9901"), QStringLiteral("77"),
                                      QStringLiteral("CANCELED")};
    auto look = [](Counter& k, int interval, const std::vector<pos::FeedCancellation>& page) {
        const auto d = k.core->lateCancellations(page, k.name, interval);
        EXPECT_TRUE(d.has_value());
        return d.value_or(pos::LateDecision{});
    };
    auto keysOf = [](const pos::LateDecision& d) {
        QStringList keys;
        for (const pos::LateCancellation& l : d.tell)
            keys << l.cancellation.key();
        return keys;
    };

    pos::LateDecision d = look(a, 35, {first});
    ASSERT_EQ(keysOf(d), QStringList{first.key()});
    EXPECT_TRUE(pos::lateCancellationText(d.tell[0]).startsWith(
        QStringLiteral("O PEDIDO Nº 9901 FOI CANCELADO NA ZORU,\rMAS JÁ FOI IMPRESSO")));
    EXPECT_FALSE(d.tell[0].sent);
    EXPECT_EQ(keysOf(look(a, 35, {first})), QStringList{first.key()}) << "again at the next refresh";
    d = look(b, 35, {first});
    EXPECT_TRUE(d.tell.empty()) << "another counter's note, not a minute old";
    EXPECT_TRUE(d.open.contains(first.key()));

    serverTimePasses(61);
    const struct {
        int interval;
        bool due;
    } escalation[] = {{35, true}, {60, true}, {90, false}};
    for (const auto& e : escalation)
        EXPECT_EQ(look(b, e.interval, {first}).tell.size(), e.due ? 1u : 0u) << e.interval;
    auto noteOf = [&](const char* zoruId, const char* column) {
        FbConnection admin;
        fbtest::configure(admin, db);
        admin.open();
        FbStatement s(admin);
        s.execute(QStringLiteral("SELECT %1 AS V FROM ZORU_CANCELAMENTOS WHERE ZORU_ID = '%2'")
                      .arg(QLatin1String(column), QLatin1String(zoruId)));
        return s.eof() ? QString() : s.asString(QStringLiteral("V")).trimmed();
    };
    EXPECT_EQ(noteOf("77", "ESTACAO"), a.name);
    EXPECT_EQ(noteOf("77", "EXIBIDO_POR"), b.name);

    // The note's commit reached the server, its answer was lost: found at the next look, shown.
    sql(QStringLiteral(
            "INSERT INTO ZORU_CANCELAMENTOS (ORDER_ID, ZORU_ID, STATUS, ENVIADO, MOMENTO, ESTACAO, "
            "BALCAO) VALUES ('9902', '78', 'CANCELED', 'N', CURRENT_TIMESTAMP, '%1', '%2')")
            .arg(a.name, a.id));
    const pos::FeedCancellation second{QStringLiteral("9902"), QStringLiteral("78"),
                                       QStringLiteral("CANCELED")};
    EXPECT_EQ(keysOf(look(a, 35, {first, second})), (QStringList{first.key(), second.key()}));

    // Acknowledged at B: gone at A, settled for every later page.
    EXPECT_TRUE(b.core->acknowledgeCancellation(first.key(), b.name));
    EXPECT_TRUE(b.core->acknowledgeCancellation(first.key(), QStringLiteral("OUTRA"))) << "idempotent";
    d = look(a, 35, {first, second});
    EXPECT_EQ(keysOf(d), QStringList{second.key()});
    EXPECT_FALSE(d.open.contains(first.key()));
    EXPECT_TRUE(d.settled.contains(first.key()));
    EXPECT_EQ(noteOf("77", "CIENTE_POR"), b.name);
    EXPECT_EQ(noteOf("78", "CIENTE_POR"), QString());
}
