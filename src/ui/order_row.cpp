#include "ui/order_row.h"

#include "data/memtable.h"
#include "orders/status_vocabulary.h"

QString rowDateText(const QString& data)
{
    return data.mid(8, 2) + QLatin1Char('/') + data.mid(5, 2) + QLatin1Char('/') + data.left(4);
}

namespace {

// The text a status shows: the vocabulary's, or the code itself for a code it does not know.
QString shownStatus(const QString& code)
{
    const QString text = statusText(code);
    return text.isEmpty() ? code : text;
}

} // namespace

void prepareOrderRow(OrderRowCaptions& t, const MemTable& list, bool details)
{
    const QString orderId = list.value(QStringLiteral("ORDERID"));
    t.lb_OrderID = QStringLiteral("n.º ") + orderId;
    if (!details) {
        t.orderIdVisible = false;
        t.listaValorVisible = false;
        t.rowHeight = kCompactRowHeight;
        t.lb_CodigoZoru = t.lb_OrderID;
    } else {
        t.orderIdVisible = true;
        t.listaValorVisible = true;
        t.rowHeight = kDetailedRowHeight;
        t.lb_CodigoZoru = list.value(QStringLiteral("CODIGOZORU"));
        t.lb_Marketplace = list.value(QStringLiteral("MARKETPLACE"));
        t.lb_ListaValor = QStringLiteral("Total: ") + list.value(QStringLiteral("TOTALLISTA"));
    }
    t.lb_DATA = rowDateText(list.value(QStringLiteral("DATA")));
    t.lb_HORA = list.value(QStringLiteral("HORA"));
    t.lb_ZoruID = QStringLiteral("id: ") + list.value(QStringLiteral("ZORUID"));
    const QString status = list.value(QStringLiteral("STATUS"));
    t.lb_Status = shownStatus(status);
    t.statusFill = statusColor(status);
}

bool selectedOrder(MemTable& list, int itemIndex, SelectedOrder& out)
{
    if (!list.isOpen() || !list.moveTo(itemIndex + 1))
        return false;
    out.zoruId = list.value(QStringLiteral("ZORUID"));
    out.orderId = list.value(QStringLiteral("ORDERID"));
    out.status = list.value(QStringLiteral("STATUS"));
    out.statusText = shownStatus(out.status);
    return true;
}
