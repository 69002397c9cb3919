// The one-second polling tick: clock, blinking, and every "timerapi" ticks a refresh of the list
// with the new-order alert and the connection labels.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/clock.h"
#include "common/text.h"
#include "common/wait.h"
#include "notify/unt_ALERTA.h"
#include "settings/settings.h"
#include "widgets/controls.h"
#include "widgets/unt_ATENCAO.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

void TfrmPRINCIPAL::TimerTimer()
{
    // The refresh waits for the hub without freezing, so a tick can fall due inside it: that one
    // is absorbed, the tick in progress counts for it.
    if (m_tickRunning)
        return;
    QScopedValueRollback<bool> running(m_tickRunning, true);

    lb_DataHora->setText(clockText(zclock::now()));
    lb_DataHora->adjustSize();
    lb_DataHora->repaint();
    if (frmATENCAO)
        frmATENCAO->BlinkStep();
    if (frm_Alerta)
        frm_Alerta->LabelBlinkStep();
    // Paint now; input is handled by the main loop once the tick returns, never inside a wait.
    letWindowPaint();

    const int interval = ConfigTimerApi.toInt();
    const bool due = ContadorSegundos == 0 || ContadorSegundos >= interval;
    // An order load, a hand-off or a show under way: only the refresh waits for it. The timer
    // keeps running, so the clock and the blinking go on meanwhile.
    QPointer<TfrmPRINCIPAL> self(this);
    if (due && BusyGuard::deferIfBusy(QStringLiteral("refresh"), [self] {
            // A tick of its own may have refreshed first.
            if (self && (self->ContadorSegundos == 0 || self->ContadorSegundos >= ConfigTimerApi.toInt()))
                self->TimerTimer();
        })) {
        if (frm_Alerta)
            frm_Alerta->BackgroundBlinkStep();
        return;
    }

    if (ContadorSegundos >= interval) {
        ContadorSegundos = 0;
        lb_UltimaAtualizacao->clear();
        lb_UltimaAtualizacao->repaint();
        panel_TOP_RIGHT->repaint();
        cl_Pedidos->setEnabled(false);
    }
    if (ContadorSegundos == 0) {
        Timer->stop();
        // The whole refresh is one operation: its waits (the hub, a message, the connectivity
        // test) let nothing else start.
        BusyGuard busy;
        try {
            ListaPedidos();
        } catch (const std::exception&) {
            tickFailed();
            return;
        }
        showNewOrdersAlert();
        resolvePendingHandOffs(false);
        if (isInternetOk()) {
            lb_Pendentes->setText(QStringLiteral("Quantidade na Lista: %1").arg(cl_Pedidos->itemCount()));
            lb_Pendentes->adjustSize();
            if (frm_Alerta)
                frm_Alerta->showQueueCount(cl_Pedidos->itemCount());
        } else {
            lb_Pendentes->setText(QStringLiteral("Sem Internet!!!"));
            lb_Pendentes->adjustSize();
            if (frm_Alerta)
                frm_Alerta->showNoInternet();
            cl_Pedidos->setItemCount(0);
            cl_Itens->setItemCount(0);
        }
    }

    cl_Pedidos->setEnabled(true);
    if (frm_Alerta)
        frm_Alerta->BackgroundBlinkStep();
    ++ContadorSegundos;
    Timer->start();
}

void TfrmPRINCIPAL::showNewOrdersAlert()
{
    if (isVisible() || cl_Pedidos->itemCount() < 1 || !frm_Alerta)
        return;
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    setStayOnTop(frm_Alerta, true);
    frm_Alerta->show();
    frm_Alerta->raise();
    // Already shown: its show handler does not run again, so the sound starts here.
    if (frm_Alerta->isVisible())
        frm_Alerta->PlaySoundFile(QStringLiteral("zoru2.wav"));
}

void TfrmPRINCIPAL::tickFailed()
{
    // Polling stops here: the settings dialog's close or a filter change starts it again.
    ContadorSegundos = 0;
    cl_Pedidos->setItemCount(0);
    cl_Pedidos->repaint();
    if (RetornoFeed.isEmpty())
        showAttention(
            QStringLiteral("NÃO HÁ NOVOS PEDIDOS A \rSEREM EXIBIDOS NO SISTEMA,\rAGUARDE O ALERTA DE\r "
                           "NOVOS PEDIDOS!!!"));
    else if (RetornoFeed == QLatin1String("403") || RetornoFeed == QLatin1String("503"))
        showAttention(
            QStringLiteral("CHAVE OU URL DA API INCORRETOS!!!\rCORRIJA EM \"CONFIGURAÇÕES\",\rDEPOIS "
                           "REINICIE O APLICATIVO!!!"));
}
