// What the refresh starts by itself never holds the operator: with the suite's database server
// taking connections and never answering, a click on "Configurações" at any moment of three
// refreshes (auto-print and details on) opens the dialog at once; the status line says the database
// is not answering, and stops saying it once it answers.
#include "app/application.h"
#include "app/unt_PRINCIPAL.h"
#include "data/db_health.h"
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
#include "widgets/dialog_wait.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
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

} // namespace
