// Grabs the silence alarm (the popup and the tray icon with its "!" badge) into
// <build>/screens/silence-alarm.png.
#include "support/list_fixture.h"

#include "app/unt_PRINCIPAL.h"
#include "common/clock.h"
#include "hub/hub_state.h"
#include "notify/unt_ALERTA.h"
#include "support/main_window.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

// Drives the polling timer by hand on a manual clock until the silence alarm is up, then paints
// the popup and the tray icon side by side into one image and saves it.
class WatchScreen : public ListFixture {
protected:
    zclock::ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 2))};
};

} // namespace

TEST_F(WatchScreen, SilenceAlarm)
{
    serveFeed(
        QStringLiteral(R"([{"id":1,"order_id":7001,"date":"2024-03-05T17:01:00.000Z","status":"CREATED"}])"));
    // This tick takes in the one-order list while the hub still answers, so the silence counts
    // from 14:02.
    frmPRINCIPAL->TimerTimer();
    UrlHomologacao = deadHubUrl();
    // 300 ticks of one second make five minutes, 14:02 to 14:07; at 299 the alarm would not be up
    // yet.
    for (int i = 0; i < 300; ++i) {
        clock.advanceSecs(1);
        frmPRINCIPAL->TimerTimer();
    }
    ASSERT_TRUE(frm_Alerta->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm_Alerta));
    QTest::qWait(50);
    const QPixmap popup = frm_Alerta->grab();
    const QPixmap tray = mainWindow().TrayIcon()->icon().pixmap(QSize(64, 64));

    // The 60 spare pixels of width are 10 left of the popup, 30 between the two and 20 right of
    // the icon.
    QImage shot(popup.width() + tray.width() + 60, popup.height() + 20, QImage::Format_ARGB32);
    shot.fill(QColor(0x2B, 0x2B, 0x2B)); // a dark taskbar, as the tray sits on one
    QPainter p(&shot);
    p.drawPixmap(10, 10, popup);
    p.drawPixmap(popup.width() + 40, (shot.height() - tray.height()) / 2, tray);
    p.end();
    const QString dir = QStringLiteral(ZORU_BUILD_DIR "/screens");
    // QImage::save does not create missing folders.
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/silence-alarm.png")));
}
