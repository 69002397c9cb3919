// The watch with the real window and a local hub: silence raises an alarm until a list comes, and
// the oldest order's age reaches the tray and the popup. The clock is moved, never waited for.
#include "support/list_fixture.h"

#include "app/tray_badge.h"
#include "app/unt_PRINCIPAL.h"
#include "common/clock.h"
#include "hub/hub_state.h"
#include "notify/unt_ALERTA.h"
#include "settings/settings.h"
#include "support/main_window.h"
#include "widgets/controls.h"

#include <QLabel>
#include <QSystemTrayIcon>

namespace {

const QDateTime kStart(QDate(2024, 3, 5), QTime(14, 0));

QString utcText(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString feedAt(const QList<QDateTime>& dates)
{
    QStringList entries;
    for (int i = 0; i < dates.size(); ++i)
        entries << QStringLiteral(R"({"id":%1,"order_id":%2,"date":"%3","status":"CREATED"})")
                       .arg(9100 + i)
                       .arg(7001 + i)
                       .arg(utcText(dates[i]));
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

class WatchTest : public ListFixture {
protected:
    // Installed before the windows are made: the watch starts counting at the program's start.
    zclock::ManualClock clock{kStart};

    // `secs` ticks of the polling timer, one a second, as the timer would run them.
    void tickFor(int secs)
    {
        for (int i = 0; i < secs; ++i) {
            clock.advanceSecs(1);
            frmPRINCIPAL->TimerTimer();
        }
    }
    int sounds(const char* name) const { return int(rec.sounds.count(QLatin1String(name))); }
};

} // namespace

TEST_F(WatchTest, SilenceRaisesTheAlarmRepeatsItAndSaysOnceWhenOrdersComeAgain)
{
    QSystemTrayIcon* tray = mainWindow().TrayIcon();
    showAndWaitForShowHandler(); // the alarm comes with the window on screen as well
    serveFeed(feedAt({kStart}));
    frmPRINCIPAL->TimerTimer(); // the first tick refreshes: a list at 14:00
    ASSERT_EQ(mainWindow().cl_Pedidos()->itemCount(), 1);
    const QString liveUrl = UrlHomologacao;
    UrlHomologacao = deadHubUrl();

    // alertaoffline 5: nothing for five minutes but the offline light and labels of every refresh.
    tickFor(299);
    EXPECT_FALSE(frm_Alerta->isVisible());
    EXPECT_EQ(sounds("semzoru.wav"), 0);
    EXPECT_EQ(mainWindow().lb_PedidoRealizadoEM()->text(), "Servidor Zoru Offline no momento.");
    EXPECT_EQ(winColorValue(mainWindow().circle_StatusApi()->brushColor()), 255);

    tickFor(1);
    EXPECT_TRUE(frm_Alerta->isVisible());
    EXPECT_TRUE(frm_Alerta->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(frm_Alerta->notice(), "SEM RECEBER PEDIDOS DA ZORU DESDE 14:00");
    EXPECT_EQ(rec.sounds.last(), "semzoru.wav");
    EXPECT_FALSE(rec.sounds.contains("zoru2.wav"));
    EXPECT_EQ(iconImage(tray->icon()), iconImage(trayIconWithSilenceAlarm()));
    const int first = sounds("semzoru.wav");

    // The operator puts the popup away; five minutes on, the alarm again.
    frm_Alerta->FormClick();
    ASSERT_FALSE(frm_Alerta->isVisible());
    tickFor(299);
    EXPECT_EQ(sounds("semzoru.wav"), first);
    EXPECT_FALSE(frm_Alerta->isVisible());
    tickFor(1);
    EXPECT_GT(sounds("semzoru.wav"), first);
    EXPECT_TRUE(frm_Alerta->isVisible());
    EXPECT_EQ(frm_Alerta->notice(), "SEM RECEBER PEDIDOS DA ZORU DESDE 14:00");

    // The hub is back: at the next refresh one popup says so, the badge counts again.
    UrlHomologacao = liveUrl;
    const int alarms = sounds("semzoru.wav");
    tickFor(35);
    EXPECT_EQ(frm_Alerta->notice(),
              "RECEBENDO PEDIDOS DA ZORU NOVAMENTE DESDE " + zclock::now().toString("HH:mm"));
    EXPECT_TRUE(frm_Alerta->isVisible());
    EXPECT_EQ(rec.sounds.last(), "zoru2.wav");
    EXPECT_EQ(iconImage(tray->icon()), iconImage(trayIconWithBadge(1)));
    EXPECT_EQ(winColorValue(mainWindow().circle_StatusApi()->brushColor()), 7003136);

    // Said once: the next list clears it, and no alarm while lists come.
    tickFor(35);
    EXPECT_EQ(frm_Alerta->notice(), "");
    tickFor(600);
    EXPECT_EQ(sounds("semzoru.wav"), alarms);
}

TEST_F(WatchTest, TheOldestOrdersAgeAtTheBoundaryOfAlertaMinutes)
{
    QSystemTrayIcon* tray = mainWindow().TrayIcon();
    ASSERT_FALSE(frmPRINCIPAL->isVisible());
    const struct {
        int oldestSecs; // how long ago the oldest entry came
        const char* toolTip;
        const char* popupLine; // in red below the count
        int newOrderSounds;    // at the refresh and the tick after it
    } cases[] = {
        {10 * 60 + 59, "Velcarion Zoru - 2 pedido(s) aguardando - o mais antigo há 10 min", "", 1},
        {11 * 60, "Velcarion Zoru - 2 pedido(s) aguardando - o mais antigo há 11 min",
         "HÁ PEDIDO ESPERANDO HÁ 11 MIN", 2},
        {125 * 60, "Velcarion Zoru - 2 pedido(s) aguardando - o mais antigo há 2 h 05 min",
         "HÁ PEDIDO ESPERANDO HÁ 2 H 05 MIN", 2},
        {(3 * 24 + 5) * 3600, "Velcarion Zoru - 2 pedido(s) aguardando - o mais antigo há 3 dias",
         "HÁ PEDIDO ESPERANDO HÁ 3 DIAS", 2},
        {0, "Velcarion Zoru - 2 pedido(s) aguardando - o mais antigo há 0 min", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toolTip);
        const QDateTime now = zclock::now();
        // Newest first, as the list is sorted by the hub: the age is the oldest one's.
        serveFeed(feedAt({now.addSecs(-30), now.addSecs(-c.oldestSecs)}));
        frm_Alerta->show(); // up already: each refresh plays the sound once more
        rec.sounds.clear();
        mainWindow().ContadorSegundos() = 0;
        frmPRINCIPAL->TimerTimer();
        EXPECT_EQ(tray->toolTip(), QString::fromUtf8(c.toolTip));
        EXPECT_EQ(frm_Alerta->lb_desc1_POPUP->text(), QString::fromUtf8(c.popupLine));
        if (*c.popupLine)
            EXPECT_EQ(textColor(frm_Alerta->lb_desc1_POPUP), QColor(Qt::red));
        EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Novos Pedidos na fila:2");
        frmPRINCIPAL->TimerTimer(); // the tick after the refresh
        frmPRINCIPAL->TimerTimer();
        EXPECT_EQ(rec.sounds, QStringList(c.newOrderSounds, "zoru2.wav"));
    }

    // Read at each refresh: with 130 the order of 125 minutes is not too long.
    ConfigAlertaMinutos = "130";
    serveFeed(feedAt({zclock::now().addSecs(-125 * 60)}));
    mainWindow().ContadorSegundos() = 0;
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(frm_Alerta->lb_desc1_POPUP->text(), "");
}

// The computer's clock set back or forward between two refreshes: the tray, the popup's line and
// its second sound tell the waits the orders truly have, counted on the monotonic clock.
TEST_F(WatchTest, TheWaitsHoldWhenTheClockIsSetBackOrForward)
{
    QSystemTrayIcon* tray = mainWindow().TrayIcon();
    ASSERT_FALSE(frmPRINCIPAL->isVisible());
    // The hub's time runs with the monotonic clock, whatever this workstation's clock says.
    auto hubNow = [] { return kStart.addMSecs(zclock::monotonicMsecs()); };
    auto refresh = [&] {
        frm_Alerta->show(); // up already: each refresh plays the sound once more
        rec.sounds.clear();
        mainWindow().ContadorSegundos() = 0;
        frmPRINCIPAL->TimerTimer();
        frmPRINCIPAL->TimerTimer(); // the tick after the refresh
        frmPRINCIPAL->TimerTimer();
    };
    for (const qint64 shift : {-3600LL, 3600LL, -86400LL, 86400LL}) {
        SCOPED_TRACE(shift);
        const QDateTime old = hubNow().addSecs(-9 * 60);
        serveFeed(feedAt({old}));
        refresh();
        EXPECT_EQ(tray->toolTip(), "Velcarion Zoru - 1 pedido(s) aguardando - o mais antigo há 9 min");
        EXPECT_EQ(frm_Alerta->lb_desc1_POPUP->text(), "");
        EXPECT_EQ(rec.sounds, QStringList(1, "zoru2.wav"));

        clock.set(clock.current().addSecs(shift));
        clock.advanceSecs(2 * 60);
        // A new order came meanwhile: it has waited half a minute, not an hour or a day.
        serveFeed(feedAt({hubNow().addSecs(-30), old}));
        refresh();
        EXPECT_EQ(tray->toolTip(), "Velcarion Zoru - 2 pedido(s) aguardando - o mais antigo há 11 min");
        EXPECT_EQ(frm_Alerta->lb_desc1_POPUP->text(), "HÁ PEDIDO ESPERANDO HÁ 11 MIN");
        EXPECT_EQ(rec.sounds, QStringList(2, "zoru2.wav"));
        serveFeed(feedAt({hubNow().addSecs(-30)}));
        refresh();
        EXPECT_EQ(tray->toolTip(), "Velcarion Zoru - 1 pedido(s) aguardando - o mais antigo há 0 min");
        EXPECT_EQ(frm_Alerta->lb_desc1_POPUP->text(), "");
        clock.set(clock.current().addSecs(-shift));
    }
}
