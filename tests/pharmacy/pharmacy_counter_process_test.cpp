// Three counters of one pharmacy, each the real program in a process and folder of its own, on one
// database and one hub, all printing by themselves on the real (cups-pdf) printer: every pending
// order comes out once among them, also across a counter killed and started again and a database
// that stops answering for a while.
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

// The fixture's order document, its customer named as given.
QString orderBody(const QString& customer)
{
    QFile f(QStringLiteral(ZORU_TEST_DATA "/order-full.json"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QJsonObject order =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("order")).toObject();
    QJsonObject who = order.value(QStringLiteral("customer")).toObject();
    who[QStringLiteral("name")] = customer;
    order[QStringLiteral("customer")] = who;
    return QString::fromUtf8(QJsonDocument(order).toJson(QJsonDocument::Compact));
}

QString feedOf(const QStringList& ids)
{
    QStringList entries;
    for (int i = 0; i < ids.size(); ++i)
        entries << QStringLiteral(
                       R"({"id":%1,"order_id":%2,"date":"2024-03-05T14:30:00.000Z","status":"CREATED"})")
                       .arg(i + 1)
                       .arg(ids[i]);
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Seconds between two refreshes of each counter.
constexpr int kRoundSecs = 2;

// One counter: the program copied into its folder with its settings and the suite's quentar.ini.
class CounterProcess {
public:
    CounterProcess(const QString& folder, const QString& name, const QString& hubUrl, quint16 hubPort,
                   quint16 dbPort, const QString& dbPath)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        QFile::copy(QStringLiteral(ZORU_PROGRAM), folder + QStringLiteral("/velcarion-zoru"));
        QFile ini(folder + QStringLiteral("/velcarion-zoru.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(
                QStringLiteral("[zoruconfig]\r\norderlist=20\r\ntimerapi=35\r\nhomolog=1\r\nkeyapi=%1\r\n"
                               "details=0\r\nautoimprimir=1\r\nestacao=%2\r\nurl=%3\r\n"
                               "conexao=http://127.0.0.1:%4\r\n[banco]\r\nsenha=%5\r\n")
                    .arg(QString::fromLatin1(zorusim::kTokenPadrao), name, hubUrl)
                    .arg(hubPort)
                    .arg(fbtest::password())
                    .toUtf8());
        QFile quentar(folder + QStringLiteral("/quentar.ini"));
        if (quentar.open(QIODevice::WriteOnly))
            quentar.write(QStringLiteral("[Quentar]\r\nServidor=127.0.0.1/%1\r\nCaminho=%2\r\n")
                              .arg(dbPort)
                              .arg(dbPath)
                              .toUtf8());
    }
    ~CounterProcess() { kill(); }

    bool start()
    {
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A refresh every kRoundSecs instead of the file's 35 s at least: the rounds are what is
        // tested, not the wait between them.
        env.insert(QStringLiteral("ZORU_TEST_POLL_SECS"), QString::number(kRoundSecs));
        m_process->setProcessEnvironment(env);
        m_process->setWorkingDirectory(m_folder);
        m_process->setStandardInputFile(QProcess::nullDevice());
        m_process->setStandardOutputFile(m_folder + QStringLiteral("/saida.log"), QIODevice::Append);
        m_process->setStandardErrorFile(m_folder + QStringLiteral("/saida.log"), QIODevice::Append);
        m_process->start(m_folder + QStringLiteral("/velcarion-zoru"), {});
        return m_process->waitForStarted(5000);
    }
    // SIGKILL, as a power cut does it.
    void kill()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }

    // What the program wrote to its output, for a failure's report.
    QString output() const
    {
        QFile f(m_folder + QStringLiteral("/saida.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(4000)) : QString();
    }

private:
    QString m_folder;
    std::unique_ptr<QProcess> m_process;
};

// Lets the counters run for a while, events served meanwhile.
void letRun(int ms)
{
    waitUntil([] { return false; }, ms);
}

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
                                  orderBody(QStringLiteral("%1 %2").arg(marker, id)).toStdString());
    }
    hub.sim().setFeedBody(feedOf(ids).toStdString());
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
        counters.push_back(std::make_unique<CounterProcess>(dir.filePath(QString::fromLatin1(name).toLower()),
                                                            QLatin1String(name), hub.baseUrl(),
                                                            quint16(hub.sim().port()), proxy.port(), db));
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
    letRun(3 * kRoundSecs * 1000);

    // The database stops answering for longer than a round and than its 10 s bound on a call (so
    // the counters give it up), then comes back; a new order arrives.
    proxy.freeze(true);
    letRun(10000 + 2 * kRoundSecs * 1000);
    proxy.freeze(false);
    const QString late = QStringLiteral("81099");
    hub.sim().setOrderBodyFor(late.toStdString(),
                              orderBody(marker + QStringLiteral(" ") + late).toStdString());
    ids << late;
    hub.sim().setFeedBody(feedOf(ids).toStdString());
    ASSERT_TRUE(waitUntil([&] { return total() >= ids.size(); }, 120000))
        << total() << " of " << ids.size() << "\n"
        << outputs();
    letRun(5000); // a second printout of anything would be there by now

    const auto n = printouts();
    for (const QString& id : ids)
        EXPECT_EQ(n.count(id) ? n.at(id) : 0, 1) << qPrintable(id);
}
