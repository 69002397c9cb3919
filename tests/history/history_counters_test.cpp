// Which counter did it: the hand-off keeps its counter with the order, and the history names the
// sender of each hand-off and the counter that printed each order by itself.
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "history/history.h"
#include "pharmacy/pharmacy_ledger.h"
#include "pos/handoff.h"
#include "pos/journal.h"
#include "pos/pos_fixture.h"
#include "support/firebird_env.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QLocale kBrasil(QLocale::Portuguese, QLocale::Brazil);

pos::CommitResult taken(const pos::JournalEntry&)
{
    pos::CommitResult c;
    c.status = 204;
    return c;
}

void run(FbConnection& c, const QString& sql)
{
    c.startTransaction();
    FbStatement s(c);
    s.execute(sql);
    c.commit();
}

QVariant stationColumn(FbConnection& c, const QString& orderId)
{
    c.startTransaction(FbConnection::Access::ReadOnly);
    FbStatement s(c);
    s.prepare(QStringLiteral("SELECT ESTACAO FROM ZORU_PDV_ENVIOS WHERE ORDER_ID = :ID"));
    s.setText(QStringLiteral("ID"), orderId);
    s.execute();
    const QVariant v = s.eof() ? QVariant() : s.value(QStringLiteral("ESTACAO"));
    c.commit();
    return v;
}

// The rows of that order in the history of its hand-offs' days, newest first, as "station|state".
QStringList historyOf(FbConnection& c, const QString& orderId)
{
    QList<QDate> days;
    c.startTransaction(FbConnection::Access::ReadOnly);
    FbStatement s(c);
    s.prepare(QStringLiteral("SELECT CAST(CIRADO_EM AS DATE) AS DIA FROM PEDIDOSWEB WHERE ORDER_ID = :ID "
                             "GROUP BY 1 ORDER BY 1 DESC"));
    s.setText(QStringLiteral("ID"), orderId);
    s.execute();
    for (s.first(); !s.eof(); s.next())
        days << s.value(QStringLiteral("DIA")).toDate();
    c.commit();
    QStringList out;
    for (const QDate& day : days)
        for (const pos::HistoryRow& r : pos::readHandOffs(c, day, kBrasil))
            if (r.orderId == orderId)
                out << r.station + QLatin1Char('|') + pos::historyStateText(r.state);
    return out;
}

class CountersHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZORU_REQUIRE_FIREBIRD();
        ASSERT_TRUE(fbtest::makeServerWritable(dir.path()));
    }

    QString freshDatabase(const QString& name)
    {
        const QString db = dir.filePath(name);
        fbtest::createFreshDatabase(db);
        return db;
    }

    pos::HandOffOutcome handOff(FbConnection& c, const QString& station, const postest::Order& o)
    {
        pos::PosWriter writer(c, station);
        pos::Journal journal(dir.filePath(QStringLiteral("diario-") + station));
        pos::JournalEntry e = pos::Journal::newEntry(o.zoruId, postest::posOrder(o));
        return pos::handOffToPos(writer, journal, e, taken).outcome;
    }

    QTemporaryDir dir;
};

} // namespace

// The sender is written with the hand-off's own rows: on a database whose table the program made,
// and on one whose table came from before the column (its earlier row then names nobody). An order
// cancelled in the point of sale and sent again by another counter names that counter on its new
// row only; a counter without a name leaves the column empty.
TEST_F(CountersHistory, TheHistoryNamesTheCounterThatSentEachHandOff)
{
    const struct {
        const char* name;
        bool oldTable;
    } cases[] = {{"table made by the program", false}, {"table from before the column", true}};
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        FbConnection c;
        fbtest::configure(c, freshDatabase(QStringLiteral("ENVIOS%1.FDB").arg(++n)));
        c.open();
        const postest::Order before = postest::pedidoPadrao(postest::uniqueOrderId());
        if (k.oldTable) {
            run(c, QStringLiteral("CREATE TABLE ZORU_PDV_ENVIOS (ORDER_ID VARCHAR(100) NOT NULL, MARCA "
                                  "VARCHAR(40), PEDIDOWEB INTEGER, MOMENTO TIMESTAMP, CONSTRAINT "
                                  "PK_ZORU_PDV_ENVIOS PRIMARY KEY (ORDER_ID))"));
            // A hand-off of an older program: its rows and its mark, no counter.
            const qint64 code = [&] {
                c.startTransaction();
                pos::PosWriter old(c);
                const qint64 k = old.write(postest::posOrder(before));
                c.commit();
                return k;
            }();
            run(c, QStringLiteral("INSERT INTO ZORU_PDV_ENVIOS (ORDER_ID, MARCA, PEDIDOWEB) VALUES ('%1', "
                                  "'antiga', %2)")
                       .arg(before.orderId)
                       .arg(code));
        }

        const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
        ASSERT_EQ(handOff(c, QStringLiteral("BALCÃO 2"), o), pos::HandOffOutcome::Sent);
        EXPECT_EQ(stationColumn(c, o.orderId).toString(), QStringLiteral("BALCÃO 2"));
        EXPECT_EQ(historyOf(c, o.orderId), QStringList{QStringLiteral("BALCÃO 2|Enviado")});
        if (k.oldTable) {
            EXPECT_TRUE(stationColumn(c, before.orderId).isNull());
            EXPECT_EQ(historyOf(c, before.orderId), QStringList{QStringLiteral("|Enviado")});
        }

        // Cancelled in the point of sale, sent again from the caixa.
        run(c, QStringLiteral("UPDATE PEDIDOSWEB SET CANCELADO = 'Y' WHERE ORDER_ID = '%1'").arg(o.orderId));
        ASSERT_EQ(handOff(c, QStringLiteral("CAIXA"), o), pos::HandOffOutcome::Sent);
        EXPECT_EQ(historyOf(c, o.orderId),
                  (QStringList{QStringLiteral("CAIXA|Enviado"), QStringLiteral("|Cancelado no PDV")}));

        const postest::Order unnamed = postest::pedidoPadrao(postest::uniqueOrderId());
        ASSERT_EQ(handOff(c, QString(), unnamed), pos::HandOffOutcome::Sent);
        EXPECT_TRUE(stationColumn(c, unnamed.orderId).isNull());
        EXPECT_FALSE(c.inTransaction());
    }
}

// The day's printouts made by themselves, each with its counter: a claim still being printed is
// not one, nor a printout of another day; a database where no counter made the table lists none.
TEST_F(CountersHistory, TheDaysAutoPrintsWithTheCounterThatPrintedThem)
{
    FbConnection c;
    fbtest::configure(c, freshDatabase(QStringLiteral("IMPRESSOES.FDB")));
    c.open();
    EXPECT_TRUE(pos::readAutoPrints(c, QDate(2024, 3, 5), kBrasil).empty()) << "no table yet";

    pos::PharmacyLedger ledger(c);
    ASSERT_TRUE(ledger.prepareTables());
    const QDateTime morning(QDate(2024, 3, 5), QTime(9, 15, 0));
    const QDateTime evening(QDate(2024, 3, 5), QTime(23, 59, 59));
    const QDateTime nextDay(QDate(2024, 3, 6), QTime(0, 0, 0));
    // Printouts recorded with the moments their counters noted (as when shared after the database
    // was away); a claim is stamped by the server.
    ledger.round({QStringLiteral("BALCÃO 1"), 35, {}, {{QStringLiteral("501"), morning}}, {}, {}});
    ledger.round({QStringLiteral("CAIXA"), 35, {}, {{QStringLiteral("502"), evening}}, {}, {}});
    ledger.round({QStringLiteral("CAIXA"), 35, {}, {{QStringLiteral("503"), nextDay}}, {}, {}});
    const pos::RoundAnswer claim =
        ledger.round({QStringLiteral("BALCÃO 1"), 35, {QStringLiteral("504")}, {}, {}, {}});
    ASSERT_EQ(claim.claimed, QStringList{QStringLiteral("504")});

    const std::vector<pos::HistoryRow> rows = pos::readAutoPrints(c, QDate(2024, 3, 5), kBrasil);
    ASSERT_EQ(rows.size(), 2u);
    const struct {
        const char *orderId, *station, *time;
    } expected[] = {{"502", "CAIXA", "23:59:59"}, {"501", "BALCÃO 1", "09:15:00"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].orderId, QString::fromUtf8(expected[i].orderId));
        EXPECT_EQ(rows[i].station, QString::fromUtf8(expected[i].station));
        EXPECT_EQ(rows[i].time, QString::fromUtf8(expected[i].time));
        EXPECT_EQ(rows[i].state, pos::HistoryRow::State::Printed);
        EXPECT_EQ(pos::historyStateText(rows[i].state), QStringLiteral("Impresso automaticamente"));
    }
    EXPECT_FALSE(c.inTransaction());
}
