#include "app/application.h"
#include "app/unt_PRINCIPAL.h"
#include "data/fb_connection.h"
#include "handoff_fixture.h"
#include "history/history.h"
#include "hub/hub_state.h"
#include "pos/journal.h"
#include "support/condition_wait.h"
#include "support/firebird_env.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kEnviado =
    QStringLiteral("O PEDIDO FOI ENVIADO PARA O PDV\\r\\n FATURE O PEDIDO NO DIZIVEZO!!!");
const QString kDuplicado = QStringLiteral(
    "O PEDIDO JÁ FOI ENVIADO PARA \\r\\nO PDV ANTERIORMENTE.\\r\\nIMPRIMA O CUPOM NO DIZIVEZO");

// One workstation in a process of its own (handoff_child), on the test database.
class Workstation {
public:
    Workstation(const QString& folder, const QString& hubUrl, const QString& orderId,
                const QString& pauseAt = QString())
    {
        QFile ini(QDir(folder).filePath(QStringLiteral("quentar.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[Quentar]\r\nServidor=%1\r\nCaminho=%2\r\n")
                          .arg(fbtest::host(), fbtest::database())
                          .toUtf8());
        ini.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{folder, hubUrl, orderId};
        if (!pauseAt.isEmpty())
            args << pauseAt;
        m_process.start(QStringLiteral(HANDOFF_CHILD), args);
    }
    ~Workstation()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits (bounded) for a line starting with the text.
    bool waitFor(const QString& prefix, int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            read();
            for (const QString& l : m_lines)
                if (l.startsWith(prefix))
                    return true;
            if (m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable())
                return false;
            m_process.waitForReadyRead(100);
            QCoreApplication::processEvents();
        }
        return false;
    }
    // SIGKILL, as the operator's task manager or a power cut does it.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QStringList lines(const QString& prefix)
    {
        read();
        QStringList out;
        for (const QString& l : m_lines)
            if (l.startsWith(prefix))
                out << l.mid(prefix.size());
        return out;
    }

private:
    void read()
    {
        while (m_process.canReadLine())
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QProcess m_process;
    QStringList m_lines;
};

} // namespace

// The program killed by another process in the middle of a hand-off, then started again in the
// same folder: the order reaches the point of sale exactly once, without a click.
class HandoffProcess : public HandoffFixture {
protected:
    // "Starts the program again" in the test folder: fresh windows reading the settings file, the
    // first show, and the resolution that follows it.
    void restart()
    {
        exe->write(QStringLiteral("velcarion-zoru.ini"),
                   QStringLiteral("[zoruconfig]\r\nhomolog=0\r\nkeyapi=%1\r\nurl=%2\r\n")
                       .arg(QString::fromLatin1(zorusim::kTokenPadrao), hub->baseUrl())
                       .toUtf8());
        destroyWindows();
        created = false;
        closer->attentionMessages.clear();
        showMainWindow();
    }
};

TEST_F(HandoffProcess, KilledOrQuitAfterTheHubActed)
{
    ZORU_REQUIRE_FIREBIRD();
    const struct {
        const char* name;
        int afterCommit; // the hub's answer once it has acted (-1: none)
        const char* pauseAt;
    } cases[] = {{"killed waiting for the hub's answer", -1, ""},
                 {"killed between the 204 and the database commit", 0, "commit"},
                 {"session ended waiting for the hub's answer", -1, "quit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub = std::make_unique<TestHub>();
        hub->sim().setAfterCommitStatus(c.afterCommit);
        const QString orderId = postest::uniqueOrderId();
        const size_t feedBefore = hub->sim().feedSize();
        {
            Workstation w(exe->dir(), hub->baseUrl(), orderId, QString::fromLatin1(c.pauseAt));
            ASSERT_TRUE(w.waitFor(QStringLiteral("STARTED")));
            if (std::string(c.pauseAt) == "quit") {
                // The quit ends the wait; the program finishes its handler and ends on its own.
                ASSERT_TRUE(w.waitFor(QStringLiteral("DONE")));
                EXPECT_TRUE(w.lines(QStringLiteral("ERROR:")).isEmpty());
            } else if (c.afterCommit < 0) {
                ASSERT_TRUE(waitUntil([&] { return hub->sim().feedSize() < feedBefore; },
                                      30000)); // the hub has acted
                w.kill();
            } else {
                ASSERT_TRUE(w.waitFor(QStringLiteral("PAUSED")));
                w.kill();
            }
        }
        hub->sim().setAfterCommitStatus(0);
        hub->sim().releaseHeld();
        EXPECT_FALSE(onFeed(8812));
        EXPECT_TRUE(orderRows(orderId).isEmpty());
        EXPECT_EQ(kept(), QStringList{orderId});

        restart();
        ASSERT_TRUE(waitUntil([&] { return kept().isEmpty(); }, 30000));
        EXPECT_EQ(orderRows(orderId).size(), 1);
        EXPECT_EQ(itemRows(orderRows(orderId).value(0)["CODIGO"].toLongLong()).size(), 2);
    }
}

// Kept after a 500, a second click with the hub down, then the program started again with the hub
// back, each in a process of its own with the real window: the order ends in PEDIDOSWEB once.
TEST_F(HandoffProcess, SecondClickWithTheHubDownThenTheHubBack)
{
    ZORU_REQUIRE_FIREBIRD();
    hub->sim().setAfterCommitStatus(500);
    const QString orderId = postest::uniqueOrderId();
    {
        Workstation w(exe->dir(), hub->baseUrl(), orderId);
        ASSERT_TRUE(w.waitFor(QStringLiteral("DONE")));
        const QStringList said = w.lines(QStringLiteral("MSG:"));
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(QStringLiteral("PODE TER SAÍDO DA LISTA DA ZORU")))
            << said[0].toStdString();
    }
    hub->sim().setAfterCommitStatus(0);
    ASSERT_EQ(kept(), QStringList{orderId});
    {
        Workstation w(exe->dir(), QStringLiteral("http://127.0.0.1:1/v2/orders/"), orderId);
        ASSERT_TRUE(w.waitFor(QStringLiteral("DONE")));
        const QStringList said = w.lines(QStringLiteral("MSG:"));
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(QStringLiteral("JÁ ESTÁ GUARDADO"))) << said[0].toStdString();
        EXPECT_TRUE(w.lines(QStringLiteral("ERROR:")).isEmpty());
    }
    EXPECT_EQ(kept(), QStringList{orderId});
    EXPECT_TRUE(orderRows(orderId).isEmpty());
    EXPECT_FALSE(onFeed(8812));

    restart();
    ASSERT_TRUE(waitUntil([&] { return kept().isEmpty(); }, 30000));
    EXPECT_EQ(orderRows(orderId).size(), 1);
    EXPECT_FALSE(onFeed(8812));
}

// Two workstations (own folders, one hub whose answers take 3 s, one database) hand off the same
// order half a second apart: it is written once; the second is told it was sent; nothing is kept.
TEST_F(HandoffProcess, TwoWorkstationsSendTheSameOrder)
{
    ZORU_REQUIRE_FIREBIRD();
    hub->sim().setLatencyMs(3000);
    const QString orderId = postest::uniqueOrderId();
    QTemporaryDir folderB;
    Workstation a(exe->dir(), hub->baseUrl(), orderId);
    // Half a second after A's hand-off has begun, however long its start and the database's
    // client library took to load.
    ASSERT_TRUE(a.waitFor(QStringLiteral("STEP:")));
    QTest::qWait(500);
    Workstation b(folderB.path(), hub->baseUrl(), orderId);
    ASSERT_TRUE(a.waitFor(QStringLiteral("DONE"), 90000));
    ASSERT_TRUE(b.waitFor(QStringLiteral("DONE"), 90000));
    hub->sim().setLatencyMs(0);

    EXPECT_EQ(a.lines(QStringLiteral("MSG:")), QStringList{kEnviado});
    const QStringList second = b.lines(QStringLiteral("MSG:"));
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second[0] == kDuplicado || second[0].contains(QStringLiteral("POR OUTRA ESTAÇÃO")))
        << second[0].toStdString();
    EXPECT_TRUE(a.lines(QStringLiteral("ERROR:")).isEmpty());
    EXPECT_TRUE(b.lines(QStringLiteral("ERROR:")).isEmpty());
    EXPECT_EQ(orderRows(orderId).size(), 1);
    EXPECT_FALSE(onFeed(8812));
    EXPECT_TRUE(kept().isEmpty());
    EXPECT_EQ(
        pos::Journal(QDir(folderB.path()).filePath(QStringLiteral("velcarion-zoru-pdv-diario"))).count(), 0);
}

// One program per folder: a second start in the same folder says so and ends, and a program
// killed there leaves the folder free for the next start.
TEST(ProgramFolder, OneProgramPerFolder)
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("velcarion-zoru"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZORU_PROGRAM), program));
    const QString lock = program + QStringLiteral(".ini.lock");
    auto start = [&](QProcess& p, const QString& socket) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZORU_AUTOMATION_SOCKET"), folder.filePath(socket));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder.path());
        p.start(program, {});
        return p.waitForStarted(10000);
    };
    auto lockOwner = [&] {
        QFile f(lock);
        return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed().toLongLong() : -1;
    };

    QProcess first;
    ASSERT_TRUE(start(first, QStringLiteral("a")));
    ASSERT_TRUE(waitUntil([&] { return lockOwner() == first.processId(); }, 20000));

    QProcess second;
    ASSERT_TRUE(start(second, QStringLiteral("b")));
    QByteArray said;
    ASSERT_TRUE(
        waitUntil([&] { return (said += second.readAllStandardError()).contains("MESSAGEBOX:"); }, 20000));
    EXPECT_TRUE(
        QString::fromUtf8(said).contains(QStringLiteral("O VELCARION ZORU JÁ ESTÁ ABERTO NESTA PASTA.")));
    second.kill();
    second.waitForFinished(5000);

    first.kill(); // as a power cut or the task manager does
    first.waitForFinished(5000);
    QProcess third;
    ASSERT_TRUE(start(third, QStringLiteral("c")));
    ASSERT_TRUE(waitUntil([&] { return lockOwner() == third.processId(); }, 20000));
    third.kill();
    third.waitForFinished(5000);
}

// Two counters, each the program's window in a process and folder of its own, load one order: each
// sees the other; once one has sent it, the other loading it again from its stale list is told who
// sent it and when, and the history names the sender.
TEST_F(HandoffProcess, TwoCountersLoadingOneOrderSeeEachOtherAndTheSender)
{
    ZORU_REQUIRE_FIREBIRD();
    const QString orderId = postest::uniqueOrderId();
    QFile f(QStringLiteral(ZORU_TEST_DATA "/order-full.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject order =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("order")).toObject();
    hub->sim().setOrderBodyFor(orderId.toStdString(), QJsonDocument(order).toJson().toStdString());

    QTemporaryDir dirs;
    QStringList folders;
    for (const char* name : {"BALCAO 1", "BALCAO 2"}) {
        const QString folder =
            dirs.filePath(QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('-')));
        QDir().mkpath(folder);
        QFile ini(folder + QStringLiteral("/velcarion-zoru.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[zoruconfig]\r\nestacao=%1\r\n").arg(QLatin1String(name)).toUtf8());
        folders << folder;
    }
    auto watch = [&](const QString& folder) {
        Workstation w(folder, hub->baseUrl(), orderId, QStringLiteral("open"));
        EXPECT_TRUE(w.waitFor(QStringLiteral("DONE")));
        EXPECT_EQ(w.lines(QStringLiteral("MSG:")), QStringList());
        return w.lines(QStringLiteral("WATCH:")).value(0, QStringLiteral("(no line)"));
    };
    const QRegularExpression openedBy1(QStringLiteral("^PEDIDO ABERTO TAMBÉM EM BALCAO 1 HÁ \\d+ MIN$"));
    const QRegularExpression openedBy2(QStringLiteral("^PEDIDO ABERTO TAMBÉM EM BALCAO 2 HÁ \\d+ MIN$"));
    EXPECT_EQ(watch(folders[0]), QString());
    EXPECT_TRUE(openedBy1.match(watch(folders[1])).hasMatch());
    EXPECT_TRUE(openedBy2.match(watch(folders[0])).hasMatch());

    {
        Workstation w(folders[1], hub->baseUrl(), orderId);
        ASSERT_TRUE(w.waitFor(QStringLiteral("DONE")));
    }
    ASSERT_EQ(orderRows(orderId).size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ENVIADO PARA O PDV POR BALCAO 2 ÀS \\d\\d:\\d\\d$"))
                    .match(watch(folders[0]))
                    .hasMatch());

    FbConnection c;
    fbtest::configure(c, database);
    c.open();
    const QDate day = orderRows(orderId).value(0)[QStringLiteral("CIRADO_EM")].toDateTime().date();
    QStringList senders;
    for (const pos::HistoryRow& r : pos::readHandOffs(c, day))
        if (r.orderId == orderId)
            senders << r.station;
    EXPECT_EQ(senders, QStringList{QStringLiteral("BALCAO 2")});
}
