// The watch over the hub: a station that gets no list for too long says so loudly, and the tray
// tells how long the oldest order has waited.
#include "app/tray_badge.h"
#include "app/unt_PRINCIPAL.h"
#include "common/clock.h"
#include "data/unt_DM.h"
#include "notify/unt_ALERTA.h"
#include "orders/waiting_age.h"
#include "settings/settings.h"
#include "widgets/controls.h"
#include "widgets/palette.h"

#include <QSystemTrayIcon>

namespace {

const QString kSilenceSound = QStringLiteral("semzoru.wav");
const QColor kAlarmRed = winColor(palette::kAlarmRed);
const QColor kBackGreen = winColor(palette::kBackGreen);

} // namespace

std::optional<int> TfrmPRINCIPAL::oldestPendingMinutes() const
{
    if (!dm_Velcarion_Zoru)
        return std::nullopt;
    return orders::oldestWaitMinutes(orders::pendingRows(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos),
                                     m_listMoments, m_waitClock.now());
}

void TfrmPRINCIPAL::watchSilence()
{
    const orders::SilenceAlarm::Action a =
        m_silence.check(ConfigAlertaOffline.toInt(), settings::pollIntervalSecs());
    if (a != orders::SilenceAlarm::Action::Raise && a != orders::SilenceAlarm::Action::Repeat)
        return;
    // The badge turns to "!" until a list comes; the count it showed is drawn again then.
    TrayIcon->setIcon(trayIconWithSilenceAlarm());
    m_trayWaiting = -1;
    if (!frm_Alerta)
        return;
    frm_Alerta->showNotice(orders::silenceText(m_silence.lastList()), kAlarmRed);
    setStayOnTop(frm_Alerta, true);
    frm_Alerta->showWithSound(kSilenceSound);
}

void TfrmPRINCIPAL::watchListGot()
{
    const QDateTime now = zclock::now();
    const orders::SilenceAlarm::Action a = m_silence.listGot(now);
    if (!frm_Alerta)
        return;
    if (a != orders::SilenceAlarm::Action::Recovered) {
        // The word that the orders come again is said once, at the list that ended the silence.
        frm_Alerta->showNotice(QString(), Qt::black);
        return;
    }
    frm_Alerta->showNotice(orders::silenceOverText(now), kBackGreen);
    setStayOnTop(frm_Alerta, true);
    frm_Alerta->showWithSound(QStringLiteral("zoru2.wav"));
}
