// Painting the order list: one row template filled from the list table before each row, and the
// one place the selected order is read from it.
#include "app/unt_PRINCIPAL.h"
#include "data/unt_DM.h"
#include "settings/settings.h"
#include "ui/order_row_template.h"
#include "widgets/controls.h"

#include <QPointer>
#include <QTimer>

void TfrmPRINCIPAL::setUpOrderRows()
{
    orderRows = new OrderRows(this);
    cl_Pedidos->setBeforeDrawItem([this](int index, QPainter* p, const QRect& rect, bool selected) {
        cl_PedidosBeforeDrawItem(index, p, rect, selected);
    });
    cl_Pedidos->setAfterDrawItems([this] { cl_PedidosAfterDrawItems(); });
    // A row showing a document kept from an earlier read, because the last one failed, says so.
    cl_Pedidos->setItemToolTip([this](int index) {
        if (!dm_Velcarion_Zoru || ConfigDetails == QLatin1String("0"))
            return QString();
        const auto order = orders::orderAt(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos, index);
        return order ? m_documents.staleNote(order->orderId) : QString();
    });
}

void TfrmPRINCIPAL::cl_PedidosBeforeDrawItem(int AIndex, QPainter* ACanvas, const QRect& ARect, bool)
{
    if (!dm_Velcarion_Zoru)
        return;
    MemTable& list = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    // A row beyond the table (its count not yet brought up to date) is left blank.
    if (!list.isOpen() || list.fieldCount() == 0 || AIndex < 0 || AIndex >= list.recordCount())
        return;
    prepareOrderRow(orderRows->captions, list, AIndex + 1, ConfigDetails != QLatin1String("0"));
    const int height = orderRows->captions.rowHeight;
    if (height != cl_Pedidos->itemHeight()) {
        // The view lays its rows out again: not from inside its own paint.
        QPointer<ControlList> l(cl_Pedidos);
        QTimer::singleShot(0, l, [l, height] { l->setItemHeight(height); });
    }
    paintOrderRow(*ACanvas, ARect, orderRows->captions, orderRows->layout);
}

void TfrmPRINCIPAL::cl_PedidosAfterDrawItems()
{
    // The rows are painted top to bottom; the template is left with the selected row's captions.
    const int selected = cl_Pedidos->itemIndex();
    if (!dm_Velcarion_Zoru || selected < 0)
        return;
    const MemTable& list = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    if (list.isOpen() && list.fieldCount() > 0 && selected < list.recordCount())
        prepareOrderRow(orderRows->captions, list, selected + 1, ConfigDetails != QLatin1String("0"));
}

std::optional<orders::ListedOrder> TfrmPRINCIPAL::selectedOrder() const
{
    if (!dm_Velcarion_Zoru)
        return std::nullopt;
    return orders::orderAt(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos, cl_Pedidos->itemIndex());
}
