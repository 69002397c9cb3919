// The tray icon's count of waiting orders and its tooltip, after each refresh of the list.
#include "app/tray_badge.h"
#include "app/unt_PRINCIPAL.h"
#include "common/clock.h"
#include "data/unt_DM.h"
#include "orders/feed.h"

#include <QSystemTrayIcon>

void TfrmPRINCIPAL::showWaitingOnTray()
{
    m_hubDownSince = QTime();
    const int waiting = dm_Velcarion_Zoru
                            ? int(orders::pendingRows(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos).size())
                            : 0;
    // Drawn only when the count changes: a refresh that finds the same orders costs nothing here.
    if (waiting != m_trayWaiting) {
        m_trayWaiting = waiting;
        TrayIcon->setIcon(trayIconWithBadge(waiting));
    }
    TrayIcon->setToolTip(withActiveStations(trayWaitingToolTip(waiting), m_activeStations));
}

void TfrmPRINCIPAL::showHubDownOnTray()
{
    // The badge keeps the last count the hub gave; the tooltip says since when it has not answered.
    if (m_hubDownSince.isNull())
        m_hubDownSince = zclock::timeNow();
    TrayIcon->setToolTip(withActiveStations(trayHubDownToolTip(m_hubDownSince), m_activeStations));
}
