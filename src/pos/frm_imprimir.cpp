// The conference printout of the selected order.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/errors.h"
#include "data/unt_DM.h"
#include "pharmacy/pharmacy_counter.h"
#include "pharmacy/printed_orders.h"
#include "pos/print_job.h"
#include "pos/printout.h"
#include "widgets/controls.h"
#include "widgets/unt_ATENCAO.h"

#include <QLabel>

void TfrmPRINCIPAL::SpBTN_ImprimirClick()
{
    if (cl_Itens->itemCount() == 0) {
        showAttention(QStringLiteral("SELECIONE UM PEDIDO PARA \r\nREALIZAR A IMPRESSÃO ANTES!!!"));
        return;
    }
    Tdm_Velcarion_Zoru& dm = *dm_Velcarion_Zoru;
    MemTable& detalhes = dm.FDMemTableJson_Detalhes_Pedido;
    detalhes.first();
    const QString total = detalhes.eof() ? QString() : detalhes.value(QStringLiteral("TOTAL"));
    const pos::PrintPanel panel{lb_DataHora->text(),    lb_PedidoRealizadoEM->text(), lb_Nome->text(),
                                lb_Endereco->text(),    lb_CidadeUFCep->text(),       lb_ValorPedido->text(),
                                lb_TaxaEntrega->text(), lb_TaxaAdicional->text(),     lb_Desconto->text(),
                                lb_Troco->text()};
    // The whole printout is made before the job opens, so a bad value prints nothing.
    QStringList lines = pos::printoutLines(panel, dm.FDMemTableJson_Itens, total);
    if (!loadedOrderId.isEmpty()) {
        // Printed by itself before somewhere in the pharmacy: this paper says it is a second copy.
        // The load's look at the pharmacy said so, or, when it found nothing or has not come back,
        // this counter's own file (which holds what the rounds learned); never a wait here.
        QString line = m_secondCopyFor == loadedOrderId ? m_secondCopyLine : QString();
        pos::Printout p;
        pos::PrintedOrders local;
        if (line.isEmpty() && local.load() && local.find(loadedOrderId, p))
            line = pos::secondCopyLine({p.station, p.moment, true});
        if (!line.isEmpty())
            lines << line;
    }
    // The printer is waited for like any other wait, within its bound; one that does not come back
    // is left to finish, and the operator, told once the wait has ended, goes on meanwhile.
    QString silent;
    try {
        BusyGuard printing;
        if (pos::printWithinBound(lines) == pos::PrintEnd::LeftRunning)
            silent = pos::printerSilentMessage(loadedOrderId);
    } catch (const PrintError& e) {
        showAttention(e.text());
    }
    if (!silent.isEmpty())
        showAttention(silent, TfrmATENCAO::Repeat::NotWhileOpen);
}
