// The tray icon's count of waiting orders and its tooltip, after each refresh of the list.
#include "app/tray_badge.h"
#include "app/unt_PRINCIPAL.h"
#include "common/clock.h"

#include <QSystemTrayIcon>

void TfrmPRINCIPAL::showWaitingOnTray(const orders::RefreshReport& report)
{
    m_hubDownSince = QTime();
    const int waiting = int(report.pending.size());
    // Drawn only when the count changes: a refresh that finds the same orders costs nothing here.
    if (waiting != m_trayWaiting) {
        m_trayWaiting = waiting;
        TrayIcon->setIcon(trayIconWithBadge(waiting));
    }
    TrayIcon->setToolTip(withActiveStations(
        trayWaitingToolTip(waiting, waiting > 0 ? oldestPendingMinutes() : std::nullopt), m_activeStations));
}

void TfrmPRINCIPAL::showHubDownOnTray(const orders::RefreshReport& report)
{
    // The badge keeps the last count the hub gave; the tooltip says since when no list came, and
    // whether the hub did not answer or answered without a list.
    if (m_hubDownSince.isNull())
        m_hubDownSince = report.at.isValid() ? report.at.time() : zclock::timeNow();
    using Outcome = orders::RefreshReport::Outcome;
    const bool answered = report.outcome == Outcome::KeyRefused || report.outcome == Outcome::NoList ||
                          report.outcome == Outcome::Unreadable;
    TrayIcon->setToolTip(withActiveStations(answered ? trayNoListToolTip(m_hubDownSince)
                                                     : trayHubDownToolTip(m_hubDownSince, report.cause),
                                            m_activeStations));
}
