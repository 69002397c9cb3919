/*
 * Fills three tables of the data module from one order, then selects its list row and records its
 * id as the loaded order; data module and window must already exist.
 */
#include "window_selection.h"

#include "app/unt_PRINCIPAL.h"
#include "data/unt_DM.h"
#include "support/main_window.h"
#include "widgets/controls.h"

void selectInWindow(const postest::Order& o)
{
    Tdm_Velcarion_Zoru& dm = *dm_Velcarion_Zoru;
    postest::fillListRow(dm.FDMemTableJson_Lista_Pedidos, o);
    postest::fillDetails(dm.FDMemTableJson_Detalhes_Pedido, o);
    postest::fillItems(dm.FDMemTableJson_Itens, o);
    mainWindow().cl_Pedidos()->setItemCount(1);
    mainWindow().cl_Pedidos()->setItemIndex(0);
    mainWindow().cl_Itens()->setItemCount(dm.FDMemTableJson_Itens.recordCount());
    mainWindow().loadedOrderId() = o.orderId;
}
