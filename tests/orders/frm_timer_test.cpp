#include "support/list_fixture.h"

#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "hub/hub_state.h"
#include "notify/unt_ALERTA.h"
#include "settings/settings.h"
#include "settings/unt_CONFIG.h"
#include "support/main_window.h"
#include "widgets/controls.h"
#include "widgets/dialog_wait.h"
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
        mainWindow().ContadorSegundos() = 0;
        ConfigTimerApi = interval;
        const int n = QString(interval).toInt();
        const QList<int> ticks = refreshingTicks(2 * n + 2, [this] { return feedReads(); });
        EXPECT_EQ(ticks, (QList<int>{1, n + 1, 2 * n + 1}));
        EXPECT_TRUE(mainWindow().Timer()->isActive());
        EXPECT_TRUE(mainWindow().cl_Pedidos()->isEnabled());
        EXPECT_EQ(mainWindow().ContadorSegundos(), 2);
    }
    EXPECT_EQ(listStatusLine(), "Quantidade na Lista: 5");
    EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Novos Pedidos na fila:5");
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                    .match(mainWindow().lb_DataHora()->text())
                    .hasMatch())
        << mainWindow().lb_DataHora()->text().toStdString();
}

TEST_F(PollingTest, LoweringTheIntervalBelowTheCountRefreshesAtOnce)
{
    ConfigTimerApi = "900";
    frmPRINCIPAL->TimerTimer();
    for (int i = 0; i < 50; ++i)
        frmPRINCIPAL->TimerTimer();
    const int before = feedReads();
    ASSERT_EQ(mainWindow().ContadorSegundos(), 51);
    ConfigTimerApi = "35";
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(feedReads(), before + 1);
    EXPECT_EQ(mainWindow().ContadorSegundos(), 1);
}

// No failed refresh stops the polling: whatever the hub did, the Part's handling of it stays (the
// message, the light, the tables as they were), the message comes once the refresh has ended, and
// the next interval's refresh shows the list of a hub that is well again.
TEST_F(PollingTest, EveryKindOfFailedRefreshIsFollowedByTheListAtTheNextInterval)
{
    const QString kKey = QStringLiteral("PARAMETROS INCORRETOS \rCHAVE DA API INVÁVLIDA,\r POR FAVOR "
                                        "VERIFIQUE\r NAS CONFIGURAÇÕES!!!");
    const QString k503 = QStringLiteral("SERVIDOR ZORU MOMENTANAMENTE\r FORA, VERIFIQUE OS PARAMETROS\r "
                                        "FECHE E ABRA NOVAMENTE\r MAIS TARDE!!!");
    const QString liveUrl = UrlHomologacao;
    const struct {
        const char* name;
        std::function<void()> fail;
        QString message;     // empty: none
        const char* status;  // lb_Pendentes after the tick
        const char* offline; // lb_PedidoRealizadoEM, when the Part sets it
        const char* toolTip; // what the tray says, before " desde HH:MM"
        int light;
    } cases[] = {
        {"hub down",
         [] { UrlHomologacao = deadHubUrl(); },
         {},
         "Quantidade na Lista: 5",
         "Servidor Zoru Offline no momento.",
         "Servidor Zoru offline",
         255},
        {"403", [this] { hub->sim().setFeedStatus(403); }, kKey, "Quantidade na Lista: 5", nullptr,
         "Lista da Zoru com erro", 7003136},
        {"503", [this] { hub->sim().setFeedStatus(503); }, k503, "Quantidade na Lista: 5", nullptr,
         "Servidor Zoru offline", 7003136},
        {"cut feed",
         [this] { hub->sim().setCut(zorusim::Cut::Close); },
         {},
         "Quantidade na Lista: 5",
         "Servidor Zoru Offline no momento.",
         "Servidor Zoru offline",
         255},
        // A hub in maintenance, or a proxy, answering 200 with an object.
        {"wrong shape",
         [this] { serveFeed(R"({"message":"em manutencao"})"); },
         {},
         "Lista da Zoru com erro!!!",
         nullptr,
         "Lista da Zoru com erro",
         7003136},
        {"entry missing a member",
         [this] { serveFeed(R"([{"id":1,"order_id":2,"date":"2024-03-01T10:00:00.000Z"}])"); },
         {},
         "Lista da Zoru com erro!!!",
         nullptr,
         "Lista da Zoru com erro",
         7003136},
    };
    ConfigTimerApi = "35";
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindow().ContadorSegundos() = 0;
        frmPRINCIPAL->TimerTimer(); // a list to start from
        ASSERT_EQ(mainWindow().cl_Pedidos()->itemCount(), 5);
        closer->attentionMessages.clear();
        mainWindow().lb_PedidoRealizadoEM()->clear();
        c.fail();
        mainWindow().ContadorSegundos() = 0;
        const int before = feedReads();
        frmPRINCIPAL->TimerTimer();
        if (UrlHomologacao == liveUrl) {
            EXPECT_EQ(feedReads(), before + 1);
        }
        EXPECT_EQ(listStatusLine(), QString::fromUtf8(c.status));
        EXPECT_EQ(winColorValue(mainWindow().circle_StatusApi()->brushColor()), c.light);
        if (c.offline) {
            EXPECT_EQ(mainWindow().lb_PedidoRealizadoEM()->text(), QString::fromUtf8(c.offline));
        }
        EXPECT_TRUE(mainWindow().TrayIcon()->toolTip().startsWith(
            QStringLiteral("Velcarion Zoru - %1 desde ").arg(QString::fromUtf8(c.toolTip))))
            << mainWindow().TrayIcon()->toolTip().toStdString();
        // The polling goes on: the timer runs and the list takes clicks.
        EXPECT_TRUE(mainWindow().Timer()->isActive());
        EXPECT_TRUE(mainWindow().cl_Pedidos()->isEnabled());
        // The message, if any, once the refresh has ended; only one.
        QTRY_VERIFY(!BusyGuard::active());
        QCoreApplication::processEvents();
        EXPECT_EQ(closer->attentionMessages, c.message.isEmpty() ? QStringList() : QStringList{c.message});

        // The hub well again: the refresh of the next interval shows the list.
        UrlHomologacao = liveUrl;
        hub->sim().setFeedStatus(0);
        hub->sim().setCut(zorusim::Cut::None);
        serveFeed(QString());
        int ticks = 0;
        const int reads = feedReads();
        while (feedReads() == reads && ticks < 40) {
            frmPRINCIPAL->TimerTimer();
            ++ticks;
        }
        EXPECT_LE(ticks, 35);
        EXPECT_GE(ticks, 33);
        EXPECT_EQ(mainWindow().cl_Pedidos()->itemCount(), 5);
        EXPECT_EQ(listStatusLine(), "Quantidade na Lista: 5");
        EXPECT_EQ(winColorValue(mainWindow().circle_StatusApi()->brushColor()), 7003136);
        // The sample orders came long ago: the oldest one's wait follows the count.
        EXPECT_TRUE(mainWindow().TrayIcon()->toolTip().startsWith(
            "Velcarion Zoru - 5 pedido(s) aguardando - o mais antigo há "))
            << mainWindow().TrayIcon()->toolTip().toStdString();
    }
}

// A message left open on the counter holds up nothing: for three intervals while orders arrive,
// the list, the tray's count and the popup with its sound follow the hub; a refresh that fails
// the same way while its message is still open does not queue a second copy of it.
TEST_F(PollingTest, AMessageLeftOpenHoldsUpNeitherTheListNorTheAlerts)
{
    ConfigTimerApi = "3";
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    ASSERT_FALSE(frmPRINCIPAL->isVisible());
    hub->sim().setFeedStatus(403);

    // The operator away from the counter: what happens while the message stays on screen, seen
    // from inside its wait; then "Ok".
    int messagesShown = 0;
    bool walkedAway = false;
    dialogwait::setAnswerer([&](QDialog& dialog) {
        ++messagesShown;
        if (&dialog != frmATENCAO || walkedAway) {
            dialog.close();
            return;
        }
        walkedAway = true;
        const QString refused = frmATENCAO->message();
        EXPECT_TRUE(refused.startsWith("PARAMETROS INCORRETOS")) << refused.toStdString();
        // The same refusal at three more refreshes.
        const int reads = feedReads();
        QTRY_VERIFY(feedReads() >= reads + 3);

        hub->sim().setFeedStatus(0);
        for (int i = 1; i <= 3; ++i) {
            SCOPED_TRACE(i);
            hub->sim().arriveOrder();
            const auto sounds = rec.sounds.count("zoru2.wav");
            QTRY_COMPARE(mainWindow().cl_Pedidos()->itemCount(), 5 + i);
            QTRY_VERIFY(mainWindow().TrayIcon()->toolTip().startsWith(
                QStringLiteral("Velcarion Zoru - %1 pedido(s) aguardando - o mais antigo há ").arg(5 + i)));
            QTRY_VERIFY(frm_Alerta->isVisible());
            QTRY_COMPARE(frm_Alerta->lb_NovosPedidosFila->text(),
                         QStringLiteral("Novos Pedidos na fila:%1").arg(5 + i));
            QTRY_VERIFY(rec.sounds.count("zoru2.wav") > sounds);
            EXPECT_TRUE(frmATENCAO->isVisible());
            EXPECT_EQ(frmATENCAO->message(), refused);
        }
        dialog.close();
    });
    mainWindow().Timer()->setInterval(10);
    mainWindow().Timer()->start();
    QTRY_VERIFY_WITH_TIMEOUT(walkedAway && !frmATENCAO->isVisible(), 60000);

    // Two more refreshes: no copy of the refusal was waiting behind it.
    const int reads = feedReads();
    QTRY_VERIFY(feedReads() >= reads + 2);
    mainWindow().Timer()->stop();
    EXPECT_EQ(messagesShown, 1);
    EXPECT_EQ(rec.sounds.count("alert.wav"), 1);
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

    // These orders have waited for years: the popup says so, and the sound comes once more at the
    // tick after the refresh, then again with the next refresh.
    EXPECT_TRUE(frm_Alerta->lb_desc1_POPUP->text().startsWith("HÁ PEDIDO ESPERANDO HÁ "));
    mainWindow().ContadorSegundos() = 35;
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(rec.sounds.count("zoru2.wav"), 4);
    EXPECT_TRUE(frm_Alerta->isVisible());
}

TEST_F(PollingTest, NoPopupWhileTheWindowIsVisibleOrTheListIsEmpty)
{
    mainWindow().cb_Filtro()->setCurrentText("Todos");
    showAndWaitForShowHandler();
    frmPRINCIPAL->TimerTimer();
    EXPECT_FALSE(frm_Alerta->isVisible());
    EXPECT_EQ(listStatusLine(), "Quantidade na Lista: 5");
    EXPECT_FALSE(rec.sounds.contains("zoru2.wav"));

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
    mainWindow().cl_Itens()->setItemCount(4);
    rec.connected = false;
    UrlHomologacao = deadHubUrl();
    mainWindow().ContadorSegundos() = 35;
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(listStatusLine(), "Sem Internet!!!");
    EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Sem conexão com a internet!!!");
    EXPECT_EQ(mainWindow().cl_Pedidos()->itemCount(), 0);
    EXPECT_EQ(mainWindow().cl_Itens()->itemCount(), 0);
    EXPECT_EQ(mainWindow().lb_PedidoRealizadoEM()->text(), "Servidor Zoru Offline no momento.");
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
    mainWindow().Timer()->setInterval(20);
    mainWindow().Timer()->start();
    qsizetype seen = 0;
    {
        BusyGuard handOff;
        mainWindow().lb_DataHora()->clear();
        QTRY_VERIFY(titles.size() >= 4);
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
        mainWindow().Timer()->stop();
        QTRY_VERIFY(!BusyGuard::active());
        c.before();
        QCoreApplication::processEvents();
        hub->sim().clearLog();
        hub->sim().setLatencyMs(300);
        closer->attentionMessages.clear();
        mainWindow().lb_PedidoRealizadoEM()->setText("antes");
        mainWindow().ContadorSegundos() = 0;
        QTimer::singleShot(100, c.during);

        frmPRINCIPAL->TimerTimer();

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
        if (std::string(c.name) == "order click") {
            QTRY_COMPARE(mainWindow().loadedOrderId(), "7001");
        }
        if (!frmPRINCIPAL->isVisible()) {
            frmPRINCIPAL->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(frmPRINCIPAL));
        }
    }
}

TEST_F(PollingTest, PopupBlinksOverThreeTicks)
{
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
