// The pharmacy's promises between real counters (the program in processes and folders of their
// own, one database, one hub, the real printer): each pending order printed once whatever a
// counter's clock says or whatever name it was given, an odd order id switching nothing off, and
// a cancellation told until a person acknowledges it, whichever counter is gone and whatever
// answer was lost.
#include "counter_process.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "pharmacy/pharmacy_ledger.h"
#include "support/condition_wait.h"
#include "support/firebird_env.h"
#include "support/pdf_text.h"
#include "support/tcp_tools.h"
#include "support/test_hub.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

constexpr int kPollSecs = 3;

class PharmacyPromises : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fbtest::configured())
            GTEST_SKIP() << "no test Firebird server";
        pdfFolder = qEnvironmentVariable("ZORU_TEST_PDF_DIR");
        if (pdfFolder.isEmpty())
            GTEST_SKIP() << "ZORU_TEST_PDF_DIR not set: no test printer";
        ASSERT_TRUE(fbtest::makeServerWritable(dir.path()));
        db = dir.filePath(QStringLiteral("farmacia.fdb"));
        fbtest::createFreshDatabase(db);
        pdfs = std::make_unique<PdfFolder>(pdfFolder);
        marker = QStringLiteral("PROM%1").arg(fbtest::uniqueMarker(8));
    }

    // Pending orders on the feed, each document's customer naming this run and the order.
    void putOnFeed(const QStringList& ids, const QString& extraEntries = QString())
    {
        for (const QString& id : ids)
            hub.sim().setOrderBodyFor(
                id.toStdString(), counterOrderBody(QStringLiteral("%1 %2").arg(marker, id)).toStdString());
        QString feed = counterFeedOf(ids);
        if (!extraEntries.isEmpty())
            feed.insert(feed.size() - 1, (ids.isEmpty() ? QString() : QStringLiteral(",")) + extraEntries);
        hub.sim().setFeedBody(feed.toStdString());
    }

    CounterProcess& counter(const QString& folder, const QString& name, const QString& clockShift = QString(),
                            const std::function<void(CounterProcess::Setup&)>& more = {})
    {
        CounterProcess::Setup s{name, hub.baseUrl(), quint16(hub.sim().port()), 3050, db};
        s.pollSecs = kPollSecs;
        s.clockShift = clockShift;
        s.automation = true;
        if (more)
            more(s);
        counters.push_back(std::make_unique<CounterProcess>(dir.filePath(folder), s));
        return *counters.back();
    }

    // The order printed by a counter of the pharmacy before, and cancelled on the feed now.
    void printedThenCancelled(const QString& order, int entryId)
    {
        {
            FbConnection c;
            fbtest::configure(c, db);
            c.open();
            pos::PharmacyLedger ledger(c);
            ASSERT_TRUE(ledger.prepareTables());
            ledger.round(
                {QStringLiteral("CAIXA"), 35, {}, {{order, QDateTime()}}, QStringLiteral("caixa"), {}});
        }
        putOnFeed({},
                  QStringLiteral(
                      R"({"id":%1,"order_id":"%2","date":"2024-03-05T14:30:00.000Z","status":"CANCELED"})")
                      .arg(entryId)
                      .arg(order));
    }

    static bool showsCancelled(const CounterProcess& c, const QString& order)
    {
        for (const QString& a : c.alerts())
            if (a.contains(QStringLiteral("O PEDIDO Nº %1 FOI CANCELADO NA ZORU").arg(order)))
                return true;
        return false;
    }

    std::map<QString, int> printouts() const
    {
        std::map<QString, int> n;
        const QRegularExpression re(marker + QStringLiteral(" (\\d+)"));
        for (const QString& text : pdfs->newTextsWith(marker)) {
            const auto m = re.match(text);
            if (m.hasMatch())
                ++n[m.captured(1)];
        }
        return n;
    }
    int total() const
    {
        int sum = 0;
        for (const auto& [id, times] : printouts())
            sum += times;
        return sum;
    }
    std::string outputs() const
    {
        QString all;
        for (const auto& c : counters)
            all += QStringLiteral("--\n") + c->output();
        return all.toStdString();
    }

    // Every order printed once, after the counters have had time for a second printout.
    void expectEachPrintedOnce(const QStringList& ids)
    {
        ASSERT_TRUE(waitUntil([&] { return total() >= ids.size(); }, 90000))
            << total() << " of " << ids.size() << "\n"
            << outputs();
        letCountersRun(6 * kPollSecs * 1000);
        const auto n = printouts();
        for (const QString& id : ids)
            EXPECT_EQ(n.count(id) ? n.at(id) : 0, 1) << qPrintable(id) << "\n" << outputs();
    }

    void exec(const QString& sql) const
    {
        FbConnection c;
        fbtest::configure(c, db);
        c.open();
        FbStatement s(c);
        s.execute(sql);
    }

    qint64 count(const QString& sql) const
    {
        FbConnection c;
        fbtest::configure(c, db);
        c.open();
        FbStatement s(c);
        s.execute(sql);
        return s.eof() ? -1 : s.asInt(QStringLiteral("N"));
    }

    QTemporaryDir dir;
    QString db;
    QString pdfFolder;
    std::unique_ptr<PdfFolder> pdfs;
    QString marker;
    TestHub hub;
    std::vector<std::unique_ptr<CounterProcess>> counters;
};

} // namespace

// One counter's clock three minutes ahead, order reads slow enough that claims overlap: the
// claims' leases run on the server's clock, so it takes over nothing fresh.
TEST_F(PharmacyPromises, ACounterThreeMinutesAheadPrintsNothingTwice)
{
    if (QStandardPaths::findExecutable(QStringLiteral("faketime")).isEmpty())
        GTEST_SKIP() << "faketime is not installed (scripts/install-deps)";
    hub.sim().setLatencyMs(1500);
    const QStringList ids{"83001", "83002", "83003"};
    putOnFeed(ids);
    ASSERT_TRUE(counter(QStringLiteral("certo"), QStringLiteral("BALCAO 1")).start());
    ASSERT_TRUE(
        counter(QStringLiteral("adiantado"), QStringLiteral("BALCAO 2"), QStringLiteral("+3m")).start());
    expectEachPrintedOnce(ids);
}

// Two folders of the program on one machine, the settings file copied from one to the other, so
// both show the station name "BALCAO": two counters all the same, each order printed once.
TEST_F(PharmacyPromises, TwoCountersOfOneStationNamePrintEachOrderOnce)
{
    hub.sim().setLatencyMs(1500);
    const QStringList ids{"84001", "84002", "84003"};
    putOnFeed(ids);
    ASSERT_TRUE(counter(QStringLiteral("pasta-a"), QStringLiteral("BALCAO")).start());
    ASSERT_TRUE(counter(QStringLiteral("pasta-b"), QStringLiteral("BALCAO")).start());
    expectEachPrintedOnce(ids);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS N FROM ZORU_BALCOES WHERE ESTACAO = 'BALCAO'")), 2);
}

// An order id of 150 characters among the pending ones: skipped by the rounds, which go on; the
// other orders are printed once, and no counter takes the database for down.
TEST_F(PharmacyPromises, AnIdOf150CharactersOnTheFeedSwitchesNothingOff)
{
    const QString longId = QString(150, QLatin1Char('7'));
    const QStringList ids{"85001", "85002"};
    putOnFeed(ids, QStringLiteral(
                       R"({"id":90,"order_id":"%1","date":"2024-03-05T14:30:00.000Z","status":"CREATED"})")
                       .arg(longId));
    hub.sim().setOrderBodyFor(longId.toStdString(),
                              counterOrderBody(QStringLiteral("%1 %2").arg(marker, longId)).toStdString());
    ASSERT_TRUE(counter(QStringLiteral("a"), QStringLiteral("BALCAO 1")).start());
    ASSERT_TRUE(counter(QStringLiteral("b"), QStringLiteral("BALCAO 2")).start());
    expectEachPrintedOnce(ids);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS N FROM ZORU_IMPRESSOES WHERE IMPRESSO = 1")), 2);
    // Both still beat within their interval: neither gave the database up.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS N FROM ZORU_BALCOES WHERE ULTIMA_LISTA > "
                                   "DATEADD(SECOND, -%1, CURRENT_TIMESTAMP)")
                        .arg(3 * kPollSecs)),
              2);
}

// A cancellation of an order printed in the pharmacy: the counter that notices it shows it and is
// killed with nobody having pressed Ok; a counter started afterwards shows it once it has waited
// a minute on the server's clock; acknowledged at a third counter, it is gone from the second's
// screen at its next refresh, and the first, started again, no longer shows it.
TEST_F(PharmacyPromises, ACancellationIsToldUntilAPersonAcknowledgesItWhicheverCounterIsGone)
{
    const QString order = QStringLiteral("86001");
    printedThenCancelled(order, 2);
    CounterProcess& first = counter(QStringLiteral("primeiro"), QStringLiteral("BALCAO 1"));
    ASSERT_TRUE(first.start());
    auto shows = [&](CounterProcess& c) { return showsCancelled(c, order); };
    ASSERT_TRUE(waitUntil([&] { return shows(first); }, 30000)) << outputs();
    const QString noted =
        QStringLiteral("SELECT COUNT(*) AS N FROM ZORU_CANCELAMENTOS WHERE ORDER_ID = '%1' AND "
                       "CIENTE_EM IS NULL AND ESTACAO = 'BALCAO 1'")
            .arg(order);
    EXPECT_EQ(count(noted), 1);
    first.kill();

    CounterProcess& second = counter(QStringLiteral("segundo"), QStringLiteral("BALCAO 2"));
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(waitUntil([&] { return shows(second); }, 90000)) << outputs();
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) AS N FROM ZORU_CANCELAMENTOS WHERE EXIBIDO_POR = 'BALCAO 2'")),
        1);

    // A person presses Ok at a third counter.
    exec(QStringLiteral("UPDATE ZORU_CANCELAMENTOS SET CIENTE_EM = CURRENT_TIMESTAMP, CIENTE_POR = 'CAIXA' "
                        "WHERE ORDER_ID = '%1'")
             .arg(order));
    EXPECT_TRUE(waitUntil([&] { return !shows(second); }, 4 * kPollSecs * 1000)) << outputs();
    ASSERT_TRUE(first.start());
    letCountersRun(4 * kPollSecs * 1000);
    EXPECT_FALSE(shows(first));
    EXPECT_TRUE(first.running());
}

// The noticing counter's note reaches the server and is committed there, but the commit's answer
// is lost on the way back: a proxy between the counter and the database carries the commit and
// throws every reply away from the step right before it. The counter gives the database up at its
// call's bound, with nothing shown and nothing settled; once the database answers again it finds
// its own note and shows the alert, at each refresh, until a person presses Ok there.
TEST_F(PharmacyPromises, ANoteWhoseCommitAnswerIsLostIsToldOnceTheDatabaseAnswersAgain)
{
    const QString order = QStringLiteral("87001");
    printedThenCancelled(order, 3);
    TcpProxy proxy(3050);
    CounterProcess& c = counter(QStringLiteral("balcao"), QStringLiteral("BALCAO 1"), QString(),
                                [&](CounterProcess::Setup& s) {
                                    s.dbPort = proxy.port();
                                    s.pauseAt = QStringLiteral("note-commit");
                                });
    ASSERT_TRUE(c.start());
    const QString notes =
        QStringLiteral("SELECT COUNT(*) AS N FROM ZORU_CANCELAMENTOS WHERE ORDER_ID = '%1'").arg(order);
    ASSERT_TRUE(waitUntil([&] { return c.pausedAt() == QLatin1String("note-commit"); }, 60000)) << outputs();
    EXPECT_EQ(count(notes), 0) << "written, not committed yet";

    proxy.dropReplies(true);
    c.release();
    ASSERT_TRUE(waitUntil([&] { return count(notes) == 1; }, 30000)) << "the commit reached the server\n"
                                                                     << outputs();
    // No answer: at its call's bound the counter takes the database for down, and tells nothing yet.
    ASSERT_TRUE(waitUntil(
        [&] {
            return c.state()
                .value(QStringLiteral("lb_Pendentes"))
                .toString()
                .contains(QStringLiteral("não responde"));
        },
        60000))
        << outputs();
    EXPECT_GT(proxy.repliesDropped(), 0);
    EXPECT_FALSE(showsCancelled(c, order));

    // The database answers again: the note is this counter's own, due, and shown.
    proxy.dropReplies(false);
    ASSERT_TRUE(waitUntil([&] { return showsCancelled(c, order); }, 90000)) << outputs();
    EXPECT_LT(count(QStringLiteral("SELECT DATEDIFF(SECOND, MOMENTO, CURRENT_TIMESTAMP) AS N FROM "
                                   "ZORU_CANCELAMENTOS WHERE ORDER_ID = '%1'")
                        .arg(order)),
              60)
        << "told as this counter's own note, not as another's once a minute old";
    const QString open =
        QStringLiteral("SELECT COUNT(*) AS N FROM ZORU_CANCELAMENTOS WHERE ORDER_ID = '%1' AND "
                       "CIENTE_EM IS NULL AND ESTACAO = 'BALCAO 1'")
            .arg(order);
    EXPECT_EQ(count(open), 1);
    letCountersRun(3 * kPollSecs * 1000);
    EXPECT_TRUE(showsCancelled(c, order)) << "until a person presses Ok";
    EXPECT_EQ(count(notes), 1);

    c.pressOkOnAlerts();
    const QString acknowledged =
        QStringLiteral("SELECT COUNT(*) AS N FROM ZORU_CANCELAMENTOS WHERE ORDER_ID = '%1' AND "
                       "CIENTE_EM IS NOT NULL AND CIENTE_POR = 'BALCAO 1'")
            .arg(order);
    ASSERT_TRUE(waitUntil([&] { return count(acknowledged) == 1; }, 30000)) << outputs();
    letCountersRun(2 * kPollSecs * 1000);
    EXPECT_FALSE(showsCancelled(c, order));
    EXPECT_TRUE(c.running());
}
