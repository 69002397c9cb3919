// Printing each new pending order by itself, when the "autoimprimir" setting is on.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/clock.h"
#include "common/errors.h"
#include "common/platform.h"
#include "common/wait.h"
#include "data/unt_DM.h"
#include "hub/ZoruUNT.h"
#include "orders/feed.h"
#include "pos/printed_orders.h"
#include "pos/printout.h"
#include "settings/settings.h"
#include "widgets/unt_ATENCAO.h"

#include <QDate>
#include <QDir>
#include <QLabel>

namespace {

bool autoPrintOn()
{
    return ConfigAutoImprimir == QLatin1String("1");
}

QString printFailed(const QString& orderId, const QString& why)
{
    return QStringLiteral("A IMPRESSÃO AUTOMÁTICA DO PEDIDO Nº %1 FALHOU:\r%2\rELE SERÁ IMPRESSO NA PRÓXIMA "
                          "ATUALIZAÇÃO!!!")
        .arg(orderId, why);
}

} // namespace

void TfrmPRINCIPAL::printNewOrders()
{
    if (!autoPrintOn() || !dm_Velcarion_Zoru || !HubClient)
        return;
    // Asked for by the refresh that listed the orders, which is still under way: the printing
    // starts once it has ended.
    if (BusyGuard::deferIfBusy(this, QStringLiteral("auto-print"), &TfrmPRINCIPAL::printNewOrders))
        return;
    // Messages wait for the end of the round: never shown inside its waits.
    QStringList failures;
    bool printedOne = false;
    {
        BusyGuard busy;
        pos::PrintedOrders printed;
        if (!printed.load()) {
            failures << QStringLiteral(
                            "NÃO FOI POSSÍVEL LER O ARQUIVO DE PEDIDOS IMPRESSOS:\r%1\rA IMPRESSÃO "
                            "AUTOMÁTICA FICA PARADA ATÉ QUE ELE POSSA SER LIDO!!!")
                            .arg(QDir::toNativeSeparators(printed.path()));
        } else {
            QStringList pending;
            for (const orders::ListedOrder& row :
                 orders::pendingRows(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos))
                pending << row.orderId;
            const QStringList ids = printed.toPrint(pending);
            std::vector<OrderRead> reads;
            if (!ids.isEmpty()) {
                try {
                    reads = HubClient->readOrders(ModoProducao != 0, ids);
                } catch (const std::exception&) {
                    // The hub is busy or gone: these orders are read again at the next refresh.
                }
            }
            for (const OrderRead& read : reads) {
                // Not read this time: tried again at the next refresh, without a word (the list
                // itself tells when the hub is down).
                if (read.failed() || read.status != 200 || read.json.isEmpty())
                    continue;
                QStringList lines;
                try {
                    lines = pos::orderPrintoutLines(read.json, lb_DataHora->text());
                } catch (const ZoruError& e) {
                    failures << printFailed(read.orderId, e.text());
                    continue;
                }
                QString why;
                // On the disk before the paper: a crash while printing never prints it twice.
                if (!printed.add(read.orderId, zclock::today(), why)) {
                    failures << QStringLiteral(
                                    "NÃO FOI POSSÍVEL GRAVAR O ARQUIVO DE PEDIDOS IMPRESSOS:\r%1\r%2\rA "
                                    "IMPRESSÃO AUTOMÁTICA FICA PARADA!!!")
                                    .arg(QDir::toNativeSeparators(printed.path()), why);
                    break;
                }
                try {
                    runWithoutFreezing([lines] { platform().printLines(lines); });
                    printedOne = true;
                } catch (const ZoruError& e) {
                    if (printed.remove(read.orderId, zclock::today(), why)) {
                        failures << printFailed(read.orderId, e.text());
                    } else {
                        // Recorded as printed, though it was not: only the operator can print it now.
                        failures << QStringLiteral(
                                        "A IMPRESSÃO AUTOMÁTICA DO PEDIDO Nº %1 FALHOU:\r%2\rIMPRIMA-O "
                                        "PELO BOTÃO \"Imprimir Pedido\"!!!")
                                        .arg(read.orderId, e.text());
                    }
                    // The printer that refused one refuses the rest: they wait for the next refresh.
                    break;
                }
            }
        }
    }
    if (printedOne && failures.isEmpty())
        m_autoPrintFailing = false;
    if (failures.isEmpty())
        return;
    // One word per failure period, not one per order and refresh.
    if (!m_autoPrintFailing) {
        m_autoPrintFailing = true;
        showAttention(failures.first());
    }
}
