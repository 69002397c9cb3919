// Three counters of one pharmacy, each the real program in a process and folder of its own, on one
// database and one hub, all printing by themselves on the real (cups-pdf) printer: every pending
// order comes out once among them, also across a counter killed and started again and a database
// that stops answering for a while.
#include "counter_process.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "support/condition_wait.h"
#include "support/firebird_env.h"
#include "support/pdf_text.h"
#include "support/tcp_tools.h"
#include "support/test_hub.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {
// Seconds between two refreshes of each counter: the rounds are what is tested, not the wait
// between them.
constexpr int kRoundSecs = 2;
} // namespace

TEST(CountersProcess, EveryPendingOrderPrintsOnceAmongThreeCounters)
{
    ZORU_REQUIRE_FIREBIRD();
    const QString pdfFolder = qEnvironmentVariable("ZORU_TEST_PDF_DIR");
    if (pdfFolder.isEmpty())
        GTEST_SKIP() << "ZORU_TEST_PDF_DIR not set: no test printer";
    QTemporaryDir dir;
    ASSERT_TRUE(fbtest::makeServerWritable(dir.path()));
    const QString db = dir.filePath(QStringLiteral("farmacia.fdb"));
    fbtest::createFreshDatabase(db);
    TcpProxy proxy(3050);

    // Each order's customer carries this run's marker and the order id, read back from the PDFs.
    const QString marker = QStringLiteral("BALC%1").arg(fbtest::uniqueMarker(8));
    TestHub hub;
    QStringList ids;
    for (int i = 0; i < 6; ++i) {
        const QString id = QStringLiteral("%1").arg(81000 + i);
        ids << id;
        hub.sim().setOrderBodyFor(id.toStdString(),
                                  counterOrderBody(QStringLiteral("%1 %2").arg(marker, id)).toStdString());
    }
    hub.sim().setFeedBody(counterFeedOf(ids).toStdString());
    const PdfFolder pdfs(pdfFolder);
    auto printouts = [&] {
        std::map<QString, int> n;
        const QRegularExpression re(marker + QStringLiteral(" (\\d+)"));
        for (const QString& text : pdfs.newTextsWith(marker)) {
            const auto m = re.match(text);
            if (m.hasMatch())
                ++n[m.captured(1)];
        }
        return n;
    };
    auto total = [&] {
        int sum = 0;
        for (const auto& [id, times] : printouts())
            sum += times;
        return sum;
    };

    std::vector<std::unique_ptr<CounterProcess>> counters;
    for (const char* name : {"BALCAO 1", "BALCAO 2", "CAIXA"})
        counters.push_back(std::make_unique<CounterProcess>(
            dir.filePath(QString::fromLatin1(name).toLower()),
            CounterProcess::Setup{QLatin1String(name), hub.baseUrl(), quint16(hub.sim().port()), proxy.port(),
                                  db, kRoundSecs}));
    for (auto& c : counters)
        ASSERT_TRUE(c->start());
    // One is killed as soon as the printing has begun, and started again in its folder.
    auto outputs = [&] {
        QString all;
        for (auto& c : counters)
            all += QStringLiteral("--\n") + c->output();
        return all.toStdString();
    };
    ASSERT_TRUE(waitUntil([&] { return total() >= 1; }, 90000)) << "nothing printed\n" << outputs();
    counters[2]->kill();
    ASSERT_TRUE(counters[2]->start());
    ASSERT_TRUE(waitUntil([&] { return total() >= ids.size(); }, 120000))
        << total() << " of " << ids.size() << "\n"
        << outputs();
    // Every counter has had a round since: each knows the orders printed elsewhere.
    letCountersRun(3 * kRoundSecs * 1000);

    // The database stops answering for longer than a round and than its 10 s bound on a call (so
    // the counters give it up), then comes back; a new order arrives.
    proxy.freeze(true);
    letCountersRun(10000 + 2 * kRoundSecs * 1000);
    proxy.freeze(false);
    const QString late = QStringLiteral("81099");
    hub.sim().setOrderBodyFor(late.toStdString(),
                              counterOrderBody(marker + QStringLiteral(" ") + late).toStdString());
    ids << late;
    hub.sim().setFeedBody(counterFeedOf(ids).toStdString());
    ASSERT_TRUE(waitUntil([&] { return total() >= ids.size(); }, 120000))
        << total() << " of " << ids.size() << "\n"
        << outputs();
    letCountersRun(5000); // a second printout of anything would be there by now

    const auto n = printouts();
    for (const QString& id : ids)
        EXPECT_EQ(n.count(id) ? n.at(id) : 0, 1) << qPrintable(id);
}
