/*
 * Fills the order list's shared row template from one record of the list table, choosing between
 * the compact and the detailed form. Both branches set the visibility flags and the height, since
 * the template still holds the previous row's state.
 */
#include "ui/order_row.h"

#include "data/memtable.h"
#include "orders/status_vocabulary.h"

QString rowDateText(const QString& data)
{
    return data.mid(8, 2) + QLatin1Char('/') + data.mid(5, 2) + QLatin1Char('/') + data.left(4);
}

void prepareOrderRow(OrderRowCaptions& t, const MemTable& list, int recNo, bool details)
{
    const auto field = [&list, recNo](const char* name) { return list.valueAt(recNo, QLatin1String(name)); };
    const QString orderId = field("ORDERID");
    t.lb_OrderID = QStringLiteral("n.º ") + orderId;
    if (!details) {
        t.orderIdVisible = false;
        t.listaValorVisible = false;
        t.rowHeight = kCompactRowHeight;
        // The order number's own label is hidden in compact rows, so the code label carries the
        // number instead.
        t.lb_CodigoZoru = t.lb_OrderID;
    } else {
        t.orderIdVisible = true;
        t.listaValorVisible = true;
        t.rowHeight = kDetailedRowHeight;
        t.lb_CodigoZoru = field("CODIGOZORU");
        t.lb_Marketplace = field("MARKETPLACE");
        t.lb_ListaValor = QStringLiteral("Total: ") + field("TOTALLISTA");
    }
    t.lb_DATA = rowDateText(field("DATA"));
    t.lb_HORA = field("HORA");
    t.lb_ZoruID = QStringLiteral("id: ") + field("ZORUID");
    // The text and the fill both come from the stored status, so the colour does not depend on the
    // wording shown.
    const QString status = field("STATUS");
    t.lb_Status = shownStatus(status);
    t.statusFill = statusColor(status);
}
