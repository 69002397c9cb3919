/*
 * Drives the main window's one-second tick and checks when it reads the order feed, what a refresh
 * does to the list, and when the popup shows, sounds and blinks. Most tests set the
 * ContadorSegundos count, call TimerTimer directly and compare feedReads from before and after, so
 * no real seconds have to pass. That count links them: at 0, or once it has reached
 * ConfigTimerApi, the next tick refreshes and leaves it at 1; otherwise the tick adds one. A live
 * BusyGuard postpones a due refresh, and the tests that use one then let the event loop run to see
 * it happen.
 */
#include "support/list_fixture.h"

#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "hub/hub_state.h"
#include "notify/unt_ALERTA.h"
#include "settings/settings.h"
#include "settings/unt_CONFIG.h"
#include "support/main_window.h"
#include "widgets/controls.h"
#include "widgets/unt_ATENCAO.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWindow>

using PollingTest = ListFixture;

namespace {

// Ticks (1-based) that refreshed among `count` ticks.
QList<int> refreshingTicks(int count, const std::function<int()>& feedReads)
{
    // The reads are compared around each tick, not summed, so a tick that read the feed twice
    // would still be listed once. A read counts for a tick only if it happens inside TimerTimer;
    // one put off by a BusyGuard would be missed here.
    QList<int> out;
    for (int i = 1; i <= count; ++i) {
        const int before = feedReads();
        frmPRINCIPAL->TimerTimer();
        if (feedReads() != before)
            out << i;
    }
    return out;
}

} // namespace

TEST_F(PollingTest, RefreshesOnTheFirstTickThenEveryIntervalTicks)
{
    for (const char* interval : {"35", "40"}) {
        SCOPED_TRACE(interval);
        // Starting from 0 makes the first tick refresh whatever the interval is, and keeps the
        // count left by the 35 run out of the 40 run.
        mainWindow().ContadorSegundos() = 0;
        ConfigTimerApi = interval;
        const int n = QString(interval).toInt();
        // With 35 there are 72 ticks: tick 1 refreshes and leaves 1, tick 35 brings the count to
        // 35, tick 36 finds it there and refreshes, and so does tick 71. The one tick after that
        // last refresh is why the count ends at 2.
        const QList<int> ticks = refreshingTicks(2 * n + 2, [this] { return feedReads(); });
        EXPECT_EQ(ticks, (QList<int>{1, n + 1, 2 * n + 1}));
        EXPECT_TRUE(mainWindow().Timer()->isActive());
        EXPECT_TRUE(mainWindow().cl_Pedidos()->isEnabled());
        EXPECT_EQ(mainWindow().ContadorSegundos(), 2);
    }
    EXPECT_EQ(mainWindow().lb_Pendentes()->text(), "Quantidade na Lista: 5");
    EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Novos Pedidos na fila:5");
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                    .match(mainWindow().lb_DataHora()->text())
                    .hasMatch())
        << mainWindow().lb_DataHora()->text().toStdString();
}

// A count already past the interval must also be due. If only an exact match refreshed, a count of
// 51 would run past a new interval of 35 and polling would not come round again.
TEST_F(PollingTest, LoweringTheIntervalBelowTheCountRefreshesAtOnce)
{
    ConfigTimerApi = "900";
    frmPRINCIPAL->TimerTimer();
    // The first tick refreshes and leaves 1; fifty more stay below 900 and bring the count to 51.
    for (int i = 0; i < 50; ++i)
        frmPRINCIPAL->TimerTimer();
    const int before = feedReads();
    ASSERT_EQ(mainWindow().ContadorSegundos(), 51);
    ConfigTimerApi = "35";
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(feedReads(), before + 1);
    EXPECT_EQ(mainWindow().ContadorSegundos(), 1);
}

TEST_F(PollingTest, AFailedRebuildStopsPollingUntilTheSettingsDialogCloses)
{
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    frmPRINCIPAL->TimerTimer();
    ASSERT_EQ(mainWindow().cl_Pedidos()->itemCount(), 5);
    // A count of 35 makes the refresh due at the very next tick, without ticking through the
    // interval.
    mainWindow().ContadorSegundos() = 35;
    serveFeed("{\"erro\":1}");
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(mainWindow().cl_Pedidos()->itemCount(), 0);
    EXPECT_FALSE(mainWindow().cl_Pedidos()->isEnabled());
    EXPECT_FALSE(mainWindow().Timer()->isActive());
    // Left at 0 and not at 1, so the first tick after the timer is started again refreshes at once
    // instead of after a whole interval.
    EXPECT_EQ(mainWindow().ContadorSegundos(), 0);
    EXPECT_TRUE(closer->attentionMessages.isEmpty()); // the feed text was neither empty nor 403/503

    serveFeed("");
    frmConfiguracoes->fillFromSettings(); // its close applies what it shows
    frmConfiguracoes->show();
    // Closing the dialog is what starts the stopped timer again; the direct tick below then stands
    // for the first one it would give.
    frmConfiguracoes->close();
    EXPECT_TRUE(mainWindow().Timer()->isActive());
    const int before = feedReads();
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(feedReads(), before + 1);
    EXPECT_EQ(mainWindow().cl_Pedidos()->itemCount(), 5);
    EXPECT_TRUE(mainWindow().cl_Pedidos()->isEnabled());
}

TEST_F(PollingTest, HiddenWindowWithOrdersRaisesThePopupAtEveryRefresh)
{
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    ASSERT_FALSE(frmPRINCIPAL->isVisible());
    frmPRINCIPAL->TimerTimer();
    EXPECT_TRUE(frm_Alerta->isVisible());
    EXPECT_TRUE(frm_Alerta->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Novos Pedidos na fila:5");
    // Its show handler plays the sound, and the tick starts it again.
    EXPECT_EQ(rec.sounds, (QStringList{"zoru2.wav", "zoru2.wav"}));

    mainWindow().ContadorSegundos() = 35;
    frmPRINCIPAL->TimerTimer();
    // Only one more than the two before: the popup is still visible, so its show handler does not
    // run again and just the tick's own sound is added.
    EXPECT_EQ(rec.sounds.count("zoru2.wav"), 3);
    EXPECT_TRUE(frm_Alerta->isVisible());
}

TEST_F(PollingTest, NoPopupWhileTheWindowIsVisibleOrTheListIsEmpty)
{
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    showAndWaitForShowHandler();
    frmPRINCIPAL->TimerTimer();
    EXPECT_FALSE(frm_Alerta->isVisible());
    EXPECT_EQ(mainWindow().lb_Pendentes()->text(), "Quantidade na Lista: 5");
    EXPECT_FALSE(rec.sounds.contains("zoru2.wav"));

    // The other half of the condition: the window is hidden now, so only the empty list can keep
    // the popup away. Its label is still updated, to 0.
    frmPRINCIPAL->hide();
    serveFeed("[]");
    mainWindow().ContadorSegundos() = 35;
    frmPRINCIPAL->TimerTimer();
    EXPECT_FALSE(frm_Alerta->isVisible());
    EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Novos Pedidos na fila:0");
}

TEST_F(PollingTest, WithoutInternetBothListsAreEmptied)
{
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    showAndWaitForShowHandler();
    frmPRINCIPAL->TimerTimer();
    // Gives the items list rows of its own, so that the 0 expected below can only come from the
    // refresh emptying it.
    mainWindow().cl_Itens()->setItemCount(4);
    // Both ways out are cut: the connectivity test reports no connection, and the hub address
    // leads to a hub that does not answer.
    rec.connected = false;
    UrlHomologacao = deadHubUrl();
    mainWindow().ContadorSegundos() = 35;
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(mainWindow().lb_Pendentes()->text(), "Sem Internet!!!");
    EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Sem conexão com a internet!!!");
    EXPECT_EQ(mainWindow().cl_Pedidos()->itemCount(), 0);
    EXPECT_EQ(mainWindow().cl_Itens()->itemCount(), 0);
    EXPECT_EQ(mainWindow().lb_PedidoRealizadoEM()->text(), "Servidor Zoru Offline no momento.");
    // Unlike a failed rebuild, a lost connection leaves the timer running, so polling recovers
    // without the settings dialog.
    EXPECT_TRUE(mainWindow().Timer()->isActive());
}

TEST_F(PollingTest, ATickDueDuringAnOrderLoadRefreshesRightAfterIt)
{
    frmPRINCIPAL->TimerTimer();
    const int before = feedReads();
    mainWindow().ContadorSegundos() = 35;
    {
        BusyGuard load;
        frmPRINCIPAL->TimerTimer();
        EXPECT_EQ(feedReads(), before);
        // Only the refresh waits: the timer goes on with the clock and the blinking.
        EXPECT_TRUE(mainWindow().Timer()->isActive());
        frmPRINCIPAL->TimerTimer(); // a second tick while busy changes nothing
    }
    // The postponed refresh needs the event loop, which this wait runs. Two ticks fell due under
    // the guard, yet only one read is added, and the count restarts at 1 as after an ordinary
    // refresh.
    QTRY_COMPARE(feedReads(), before + 1);
    EXPECT_TRUE(mainWindow().Timer()->isActive());
    EXPECT_EQ(mainWindow().ContadorSegundos(), 1);
}

// While an order load or a hand-off runs, the one-second timer keeps the clock and the blinking
// going; the refresh that falls due meanwhile runs once, right after.
TEST_F(PollingTest, TheClockAndTheBlinkingGoOnDuringAnOperation)
{
    frmPRINCIPAL->TimerTimer();
    const int before = feedReads();
    mainWindow().ContadorSegundos() = 35;
    // What each tick left, seen right after it (connected after the window's own handler).
    QList<QColor> titles, counts;
    QStringList clocks;
    QObject::connect(mainWindow().Timer(), &QTimer::timeout, [&] {
        titles << textColor(frmATENCAO->lb_AtencaoTitulo);
        counts << textColor(frm_Alerta->lb_NovosPedidosFila);
        clocks << mainWindow().lb_DataHora()->text();
    });
    // This test needs real timeouts, since the lambda above samples on the timer's signal and a
    // direct TimerTimer call would not reach it. At 20 ms the samples come quickly.
    mainWindow().Timer()->setInterval(20);
    mainWindow().Timer()->start();
    qsizetype seen = 0;
    {
        BusyGuard handOff;
        // Emptied so that a tick which failed to write the clock would leave an empty string among
        // the samples.
        mainWindow().lb_DataHora()->clear();
        QTRY_VERIFY(titles.size() >= 4);
        // Samples after this index may be taken once the guard is gone, so the checks below stop
        // here.
        seen = titles.size();
        EXPECT_EQ(feedReads(), before);
        EXPECT_TRUE(mainWindow().Timer()->isActive());
        // Back to one tick a second before the guard ends: at 20 ms the next interval would fall
        // due within a second, and a slow (instrumented) refresh could let a second one run
        // before the count below is read.
        mainWindow().Timer()->setInterval(1000);
    }
    int titleChanges = 0, countChanges = 0;
    for (qsizetype i = 1; i < seen; ++i) {
        titleChanges += titles[i] != titles[i - 1];
        countChanges += counts[i] != counts[i - 1];
    }
    // Four samples have at least three steps between them; asking for two changes leaves room for
    // a step on which the colour stays the same.
    EXPECT_GE(titleChanges, 2);
    EXPECT_GE(countChanges, 2);
    EXPECT_FALSE(clocks.mid(0, seen).contains(QString()));
    QTRY_COMPARE(feedReads(), before + 1);
    mainWindow().Timer()->stop();
    EXPECT_EQ(feedReads(), before + 1);
}

// Whatever event arrives while a refresh waits for a slow hub (a minimize through the window
// system, the tray icon, a filter, an order click), it runs once the refresh has ended, never in
// its middle: the refresh keeps its green light and its list, and the event still has its effect.
TEST_F(PollingTest, EventsDuringARefreshWaitForItsEnd)
{
    frmPRINCIPAL->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmPRINCIPAL));
    QTRY_VERIFY(rec.connectivityTests >= 1);
    ConfigDetails = "1";
    // For each case, before sets up a state that the event must change, during fires in the middle
    // of the refresh, and done tells when its effect is there. feedReadsAfter includes the
    // interrupted refresh itself: 2 when the event asks for another one, 1 when it does not.
    const struct {
        const char* name;
        std::function<void()> before;
        std::function<void()> during;
        std::function<bool()> done;
        int feedReadsAfter;
    } cases[] = {
        {"minimize through the window system", [] { mainWindow().rg_FILTRO()->setItemIndex(2); },
         [] { frmPRINCIPAL->windowHandle()->showMinimized(); },
         [] {
             return !frmPRINCIPAL->isVisible() && mainWindow().rg_FILTRO()->itemIndex() == 0 &&
                    mainWindow().cb_Filtro()->currentText() == "Pendentes";
         },
         2},
        {"tray icon", [] { frmPRINCIPAL->hide(); },
         [] { emit mainWindow().TrayIcon()->activated(QSystemTrayIcon::Trigger); },
         [] { return frmPRINCIPAL->isVisible(); }, 1},
        {"stage filter", [] {}, [] { mainWindow().rg_FILTRO()->setItemIndex(1); },
         [] { return mainWindow().cb_Filtro()->currentText() == "Faturado"; }, 2},
        {"status filter", [] { mainWindow().cb_Filtro()->setCurrentText("Todos"); },
         [] { emit mainWindow().cb_Filtro()->activated(mainWindow().cb_Filtro()->currentIndex()); },
         [] { return true; }, 2},
        {"order click", [] { mainWindow().cl_Pedidos()->setItemIndex(0); },
         [] { emit mainWindow().cl_Pedidos()->itemClicked(); }, [] { return true; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindow().rg_FILTRO()->setItemIndex(0);
        mainWindow().cb_Filtro()->setCurrentText("Todos");
        frmPRINCIPAL->TimerTimer(); // a list to start from, at once
        // Keeps the timer from ticking while the case is set up, which could add a feed read of
        // its own.
        mainWindow().Timer()->stop();
        QTRY_VERIFY(!BusyGuard::active());
        c.before();
        QCoreApplication::processEvents();
        // Cleared only after the setup and its pending events have run, so the reads they caused
        // are not counted.
        hub->sim().clearLog();
        hub->sim().setLatencyMs(300);
        closer->attentionMessages.clear();
        mainWindow().lb_PedidoRealizadoEM()->setText("antes");
        mainWindow().ContadorSegundos() = 0;
        // The hub answers after 300 ms, so an event at 100 ms lands while TimerTimer is still
        // waiting for it.
        QTimer::singleShot(100, c.during);

        frmPRINCIPAL->TimerTimer();

        // Checked before the event loop runs again: the marker text is still there and one read
        // was made, so the event has not acted yet.
        EXPECT_EQ(mainWindow().lb_PedidoRealizadoEM()->text(), "antes");
        EXPECT_EQ(winColorValue(mainWindow().circle_StatusApi()->brushColor()), 7003136);
        EXPECT_EQ(feedReads(), 1);
        QTRY_VERIFY(c.done());
        QTRY_COMPARE(feedReads(), c.feedReadsAfter);
        QTRY_VERIFY(!BusyGuard::active());
        hub->sim().setLatencyMs(0);
        EXPECT_NE(mainWindow().lb_PedidoRealizadoEM()->text(), "Servidor Zoru Offline no momento.");
        EXPECT_EQ(winColorValue(mainWindow().circle_StatusApi()->brushColor()), 7003136);
        EXPECT_TRUE(closer->attentionMessages.isEmpty()) << closer->attentionMessages.join('|').toStdString();
        // A click adds no feed read, so its effect is awaited here, by the order it loads.
        if (std::string(c.name) == "order click") {
            QTRY_COMPARE(mainWindow().loadedOrderId(), "7001");
        }
        // The minimize case leaves the window hidden, and the next case must start with it
        // visible.
        if (!frmPRINCIPAL->isVisible()) {
            frmPRINCIPAL->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(frmPRINCIPAL));
        }
    }
}

TEST_F(PollingTest, PopupBlinksOverThreeTicks)
{
    // A count of 1 is neither 0 nor a full interval, so the three ticks only blink: the count goes
    // 2, 3, 4 and the feed is not read. Text and background colours change together, and the third
    // tick shows the first pair again.
    mainWindow().ContadorSegundos() = 1;
    const struct {
        int count, background;
    } expected[] = {{16728223, 7003136}, {14191360, 16777215}, {16728223, 7003136}};
    for (const auto& e : expected) {
        frmPRINCIPAL->TimerTimer();
        EXPECT_EQ(winColorValue(textColor(frm_Alerta->lb_NovosPedidosFila)), e.count);
        EXPECT_EQ(winColorValue(backgroundColor(frm_Alerta)), e.background);
    }
    EXPECT_EQ(feedReads(), 0);
    EXPECT_EQ(mainWindow().ContadorSegundos(), 4);
}
