// What the refresh starts by itself never holds the operator: with the suite's database server
// taking connections and never answering, a click on "Configurações" at any moment of three
// refreshes (auto-print and details on) opens the dialog at once; the status line says the database
// is not answering, and stops saying it once it answers.
#include "app/application.h"
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "data/db_health.h"
#include "data/unt_DM.h"
#include "hub/hub_state.h"
#include "settings/settings.h"
#include "settings/unt_CONFIG.h"
#include "support/app_fixture.h"
#include "support/click_probe.h"
#include "support/condition_wait.h"
#include "support/firebird_env.h"
#include "support/main_window.h"
#include "support/tcp_tools.h"
#include "support/test_hub.h"
#include "widgets/controls.h"
#include "widgets/dialog_wait.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <atomic>

namespace {

class NeverHeld : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        exe->write(QStringLiteral("velcarion-zoru.ini"),
                   QStringLiteral("[zoruconfig]\r\nautoimprimir=1\r\ndetails=1\r\ntimerapi=35\r\n"
                                  "[banco]\r\nsenha=%1\r\n")
                       .arg(fbtest::password())
                       .toUtf8());
    }

    void pointDatabaseAt(quint16 port, const QString& path)
    {
        exe->write(QStringLiteral("quentar.ini"),
                   QStringLiteral("[Quentar]\r\nServidor=127.0.0.1/%1\r\nCaminho=%2\r\n")
                       .arg(port)
                       .arg(path)
                       .toUtf8());
    }

    void start()
    {
        create();
        ConfigUrl = hub.baseUrl();
        ConfigKeyApi = QString::fromLatin1(zorusim::kTokenPadrao);
        ConfigHomolog = QStringLiteral("1");
        settings::deriveHubState();
    }

    // A polling refresh, started from the event loop as the timer starts it.
    static void postRefresh()
    {
        QTimer::singleShot(0, [] {
            if (!frmPRINCIPAL)
                return;
            mainWindow().ContadorSegundos() = 0;
            frmPRINCIPAL->TimerTimer();
        });
    }

    QString statusLine() const { return mainWindow().lb_Pendentes()->text(); }

    TestHub hub;
};

// Clicks "Configurações" one after another for `ms`, each once the dialog of the one before has
// closed; the longest any of them took from the click to the dialog on screen.
qint64 longestDialogWait(int ms)
{
    qint64 longest = 0;
    QElapsedTimer clicked;
    bool open = false;
    dialogwait::setAnswerer([&](QDialog& d) {
        if (&d == frmConfiguracoes) {
            longest = std::max(longest, clicked.elapsed());
            open = false;
        }
        d.close();
    });
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < ms) {
        open = true;
        clicked.start();
        postClick([](qint64) { frmPRINCIPAL->spBTNConfigClick(); });
        if (!waitUntil([&] { return !open; }, 30000))
            return 30000;
        QTest::qWait(50);
    }
    dialogwait::setAnswerer({});
    return longest;
}

TEST_F(NeverHeld, TheSettingsDialogOpensAtOnceWhileTheDatabaseDoesNotAnswer)
{
    SilentPort silent(SilentPort::Mode::AcceptsSilently);
    pointDatabaseAt(silent.port(), QStringLiteral("/tmp/QUENTAR.FDB"));
    start();
    qint64 longest = 0;
    for (int refresh = 0; refresh < 3; ++refresh) {
        postRefresh();
        // Long enough to cover the round's attempt on the silent server (two passwords).
        longest = std::max(longest, longestDialogWait(refresh == 0 ? 8000 : 2000));
    }
    // The operator waits for no part of the round; what is left is the refresh's own reads from
    // the hub on loopback, and a loaded machine. Held for the attach, a click would wait 6 s.
    EXPECT_LT(longest, 1500);
    EXPECT_TRUE(waitUntil([&] { return statusLine().contains(DbHealth::downText()); }, 15000))
        << statusLine().toStdString();
    settleAfterOperations();
}

TEST_F(NeverHeld, TheStatusLineSaysTheDatabaseIsDownUntilItAnswers)
{
    ZORU_REQUIRE_FIREBIRD();
    std::atomic<qint64> now{1'000'000};
    DbHealth::setClockForTests([&now] { return now.load(); });
    TcpProxy proxy(3050);
    proxy.freeze(true);
    pointDatabaseAt(proxy.port(), fbtest::database());
    start();
    postRefresh();
    EXPECT_TRUE(waitUntil([&] { return statusLine().contains(DbHealth::downText()); }, 20000))
        << statusLine().toStdString();
    settleAfterOperations();
    // Said once and kept while it stays down, on every refresh's own status.
    postRefresh();
    settleAfterOperations();
    EXPECT_TRUE(statusLine().contains(DbHealth::downText())) << statusLine().toStdString();
    EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Quantidade na Lista:")))
        << statusLine().toStdString();

    proxy.freeze(false);
    now += 60000; // the next probe is due
    postRefresh();
    EXPECT_TRUE(waitUntil([&] { return !statusLine().contains(DbHealth::downText()); }, 20000))
        << statusLine().toStdString();
    settleAfterOperations();
    destroyWindows();
    created = false;
    DbHealth::setClockForTests({});
    proxy.cut();
}

// The order reads a refresh starts for the list's details columns hold nobody: while they are under
// way (each takes 5 s at the hub), a click on "Configurações" opens the dialog at once; the rows
// fill in afterwards, in place, the selection where it was. The window may go while reads are under
// way: their end finds nothing of it.
TEST_F(NeverHeld, TheSettingsDialogOpensAtOnceWhileTheListsOrderReadsAreUnderWay)
{
    quint16 refusedPort = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        refusedPort = s.serverPort(); // closed again: the database refuses
    }
    pointDatabaseAt(refusedPort, QStringLiteral("/tmp/QUENTAR.FDB"));
    // A page of 5: its reads go out at once.
    exe->write(QStringLiteral("velcarion-zoru.ini"),
               QStringLiteral("[zoruconfig]\r\nautoimprimir=1\r\ndetails=1\r\ntimerapi=35\r\norderlist=5\r\n")
                   .toUtf8());
    hub.sim().setOrderLatencyMs(5000);
    start();
    mainWindow().cb_Filtro()->setCurrentText(QStringLiteral("Todos"));
    postRefresh();
    ControlList* list = mainWindow().cl_Pedidos();
    ASSERT_TRUE(waitUntil([&] { return mainWindow().listDetailsReading() && !BusyGuard::active(); }, 20000));
    ASSERT_EQ(list->itemCount(), 5);
    const int rows = list->itemCount();
    list->setItemIndex(1);
    const QString selected = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos.valueAt(2, "ORDERID");
    EXPECT_EQ(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos.valueAt(2, "CODIGOZORU"), "");

    QElapsedTimer clicked;
    qint64 openedAfter = -1;
    bool readingWhenOpened = false;
    dialogwait::setAnswerer([&](QDialog& d) {
        if (&d == frmConfiguracoes) {
            openedAfter = clicked.elapsed();
            readingWhenOpened = mainWindow().listDetailsReading();
        }
        d.close();
    });
    clicked.start();
    postClick([](qint64) { frmPRINCIPAL->spBTNConfigClick(); });
    ASSERT_TRUE(waitUntil([&] { return openedAfter >= 0; }, 20000));
    dialogwait::setAnswerer({});
    // Held for the reads, the click would wait about 5 s.
    EXPECT_LT(openedAfter, 1500);
    EXPECT_TRUE(readingWhenOpened);

    ASSERT_TRUE(waitUntil([] { return !mainWindow().listDetailsReading(); }, 70000));
    EXPECT_EQ(list->itemCount(), rows);
    EXPECT_EQ(list->itemIndex(), 1);
    const MemTable& table = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    EXPECT_EQ(table.valueAt(2, "ORDERID"), selected);
    for (int rec = 1; rec <= table.recordCount(); ++rec)
        EXPECT_FALSE(table.valueAt(rec, "CODIGOZORU").isEmpty()) << rec;

    // Reads under way when the window goes (every order read again).
    ConfigDetalhesMaxIdade = QStringLiteral("0");
    hub.sim().setOrderLatencyMs(1000);
    postRefresh();
    ASSERT_TRUE(waitUntil([] { return mainWindow().listDetailsReading() && !BusyGuard::active(); }, 20000));
    destroyWindows();
    created = false;
    QTest::qWait(2500);
}

} // namespace
