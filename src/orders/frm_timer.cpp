// The one-second polling tick: clock, blinking, and every "timerapi" ticks a refresh of the list
// with the new-order alert and the connection labels.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/clock.h"
#include "common/text.h"
#include "common/wait.h"
#include "data/db_health.h"
#include "notify/unt_ALERTA.h"
#include "orders/waiting_age.h"
#include "settings/settings.h"
#include "widgets/controls.h"
#include "widgets/edge_line.h"
#include "widgets/unt_ATENCAO.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <utility>

void TfrmPRINCIPAL::TimerTimer()
{
    lb_DataHora->setText(clockText(zclock::now()));
    lb_DataHora->adjustSize();
    lb_DataHora->repaint();
    if (frmATENCAO)
        frmATENCAO->BlinkStep();
    if (frm_Alerta)
        frm_Alerta->LabelBlinkStep();
    // The new-order sound lasts under a second: the second one, for an order that waits too long,
    // comes at the tick after the refresh.
    if (std::exchange(m_secondAlertSoundDue, false) && frm_Alerta && frm_Alerta->isVisible())
        frm_Alerta->PlaySoundFile(QStringLiteral("zoru2.wav"));
    watchSilence();

    const int interval = settings::pollIntervalSecs();
    // A database that does not answer is probed again at most once per refresh.
    DbHealth::instance().setLongestStepSecs(interval);
    const bool due = ContadorSegundos == 0 || ContadorSegundos >= interval;
    // An operation under way (an order load, a hand-off, a show, or this tick's own refresh, whose
    // hub wait lets the timer fire): only the refresh waits for it, the clock and the blinking go
    // on meanwhile. The gate is the one guard; the timer is never stopped for a refresh.
    QPointer<TfrmPRINCIPAL> self(this);
    if (due && BusyGuard::deferIfBusy(QStringLiteral("refresh"), [self] {
            // A tick of its own may have refreshed first.
            if (self &&
                (self->ContadorSegundos == 0 || self->ContadorSegundos >= settings::pollIntervalSecs()))
                self->TimerTimer();
        })) {
        if (frm_Alerta)
            frm_Alerta->BackgroundBlinkStep();
        return;
    }
    // The whole refresh is one operation, from before the window paints: its waits (the paint,
    // the hub, the connectivity test) let no other tick or operation start.
    std::optional<BusyGuard> refreshing;
    if (due)
        refreshing.emplace();
    // Paint now; input is handled by the main loop once the tick returns, never inside a wait.
    letWindowPaint();

    if (ContadorSegundos >= interval) {
        ContadorSegundos = 0;
        lb_UltimaAtualizacao->clear();
        lb_UltimaAtualizacao->repaint();
        panel_TOP_RIGHT->repaint();
        cl_Pedidos->setEnabled(false);
    }
    if (ContadorSegundos == 0) {
        bool listed = true;
        try {
            ListaPedidos();
        } catch (const std::exception&) {
            // The polling goes on at its interval all the same: the next refresh may find the hub
            // well again.
            listed = false;
            tickFailed();
        }
        if (listed)
            showNewOrdersAlert();
        emit pollRefreshed(m_lastRefresh);
        if (listed)
            showConnectionState();
    }
    refreshing.reset();

    cl_Pedidos->setEnabled(true);
    if (frm_Alerta)
        frm_Alerta->BackgroundBlinkStep();
    ++ContadorSegundos;
    Timer->start();
}

void TfrmPRINCIPAL::showConnectionState()
{
    if (isInternetOk()) {
        setStatusLine(QStringLiteral("Quantidade na Lista: %1").arg(cl_Pedidos->itemCount()));
        if (frm_Alerta)
            frm_Alerta->showQueueCount(cl_Pedidos->itemCount());
        // The hub answered without a list: no message says so, so the status line does.
        if (m_lastRefresh.outcome == orders::RefreshReport::Outcome::NoList) {
            showNoListState();
        } else if (!m_lastRefresh.gotList() && !m_lastRefresh.cause.isEmpty()) {
            // No answer, and the program knows why (a refused certificate): the light and the
            // label say offline, the status line whom to call.
            setStatusLine(m_lastRefresh.cause);
        }
    } else {
        setStatusLine(QStringLiteral("Sem Internet!!!"));
        if (frm_Alerta)
            frm_Alerta->showNoInternet();
        cl_Pedidos->setItemCount(0);
        cl_Itens->setItemCount(0);
        m_watchLine->showText(QString());
    }
}

void TfrmPRINCIPAL::showNoListState()
{
    setStatusLine(QString::fromUtf8(orders::kNoListStatus));
}

void TfrmPRINCIPAL::setStatusLine(const QString& text)
{
    m_statusLine = text;
    const bool down = DbHealth::instance().down();
    lb_Pendentes->setText(down ? text + QStringLiteral(" - ") + DbHealth::downText() : text);
    lb_Pendentes->adjustSize();
}

void TfrmPRINCIPAL::showDatabaseHealth()
{
    // Said once when the database stops answering, gone when it answers again.
    setStatusLine(m_statusLine);
}

void TfrmPRINCIPAL::showNewOrdersAlert()
{
    if (isVisible() || cl_Pedidos->itemCount() < 1 || !frm_Alerta)
        return;
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // An order that has waited past "alertaminutos" is named on the popup, and the sound comes twice.
    const std::optional<int> oldest = oldestPendingMinutes();
    const bool tooLong = orders::waitsTooLong(oldest, ConfigAlertaMinutos.toInt());
    frm_Alerta->showWaitingTooLong(tooLong ? orders::waitingTooLongText(*oldest) : QString());
    setStayOnTop(frm_Alerta, true);
    frm_Alerta->showWithSound(QStringLiteral("zoru2.wav"));
    m_secondAlertSoundDue = tooLong;
}

void TfrmPRINCIPAL::tickFailed()
{
    ContadorSegundos = 0;
    cl_Pedidos->setItemCount(0);
    cl_Pedidos->repaint();
    // Each said once while it stays unread, however many refreshes fail the same way meanwhile.
    if (RetornoFeed.isEmpty())
        showAttention(
            QStringLiteral("NÃO HÁ NOVOS PEDIDOS A \rSEREM EXIBIDOS NO SISTEMA,\rAGUARDE O ALERTA DE\r "
                           "NOVOS PEDIDOS!!!"),
            TfrmATENCAO::Repeat::NotWhileOpen);
    else if (RetornoFeed == QLatin1String("403") || RetornoFeed == QLatin1String("503"))
        showAttention(
            QStringLiteral("CHAVE OU URL DA API INCORRETOS!!!\rCORRIJA EM \"CONFIGURAÇÕES\",\rDEPOIS "
                           "REINICIE O APLICATIVO!!!"),
            TfrmATENCAO::Repeat::NotWhileOpen);
    else
        showNoListState(); // no message: the status line says it
}
