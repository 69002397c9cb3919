// Loading the selected order into the details panel and the item list.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/errors.h"
#include "common/wait.h"
#include "data/unt_DM.h"
#include "hub/RootUnit.h"
#include "hub/ZoruUNT.h"
#include "settings/settings.h"
#include "ui/order_detail.h"
#include "widgets/controls.h"
#include "widgets/edge_line.h"
#include "widgets/unt_ATENCAO.h"

#include <QLabel>
#include <optional>

namespace {

const QString kOffline =
    QStringLiteral("Servidor Zoru temporariamente off-line,\r\n tente novamente mais tarde");

} // namespace

void TfrmPRINCIPAL::showDetailCaptions(const orderdetail::PanelCaptions& c)
{
    // lb_PEDIDO is given room for the longest code and channel before and after the caption.
    lb_PEDIDO->resize(1000, lb_PEDIDO->height());
    lb_PEDIDO->setText(c.pedido);
    lb_PEDIDO->resize(1000, lb_PEDIDO->sizeHint().height());
    lb_PEDIDO->repaint();
    lb_PedidoRealizadoEM->setText(c.realizadoEm);
    lb_Nome->setText(c.nome);
    lb_Endereco->setText(c.endereco);
    lb_CidadeUFCep->setText(c.cidadeUfCep);
    lb_ValorPedido->setText(c.valorPedido);
    lb_TaxaEntrega->setText(c.taxaEntrega);
    lb_TaxaAdicional->setText(c.taxaAdicional);
    lb_Desconto->setText(c.desconto);
    lb_Troco->setText(c.troco);
    lb_TOTAL->setText(c.total);
}

void TfrmPRINCIPAL::resetDetailsPanel()
{
    m_watchLine->showText(QString());
    showDetailCaptions(orderdetail::blankPanelCaptions());
}

void TfrmPRINCIPAL::prepareItemRows()
{
    ItemRowTemplate& row = itemRow;
    cl_Itens->setBeforeDrawItem([&row](int index, QPainter* painter, const QRect& rect, bool) {
        if (!dm_Velcarion_Zoru)
            return;
        const MemTable& t = dm_Velcarion_Zoru->FDMemTableJson_Itens;
        if (!t.isOpen() || index < 0 || index >= t.recordCount())
            return;
        try {
            row.lb_DescricaoItem.caption = t.valueAt(index + 1, QStringLiteral("NOME"));
            row.lb_ValorItem.caption = t.valueAt(index + 1, QStringLiteral("SUBTOTAL"));
            row.lb_DetalhesItem.caption = orderdetail::itemDetailsLine(t, index + 1);
        } catch (const std::exception&) {
            return; // a table of other fields: the row stays empty
        }
        row.paint(painter, rect);
    });
}

void TfrmPRINCIPAL::cl_PedidosClick()
{
    // A load must stay whole. One asked for while a list refresh, a hand-off or another load is
    // in flight runs once they have ended; several such requests make one load of the row then
    // selected.
    if (BusyGuard::deferIfBusy(this, QStringLiteral("load"), &TfrmPRINCIPAL::cl_PedidosClick))
        return;
    std::optional<BusyGuard> busy(std::in_place);

    cl_Itens->setItemCount(0);
    m_watchLine->showText(QString());
    letWindowPaint();
    // The order is read once, after the repaint: what the operator selected by then is loaded.
    const std::optional<orders::ListedOrder> order = selectedOrder();
    if (!order)
        return; // no row selected: nothing to load, the panel keeps the last order
    const QString orderId = order->orderId;

    try {
        PedidoAtual = std::make_unique<TRootDTO>();
    } catch (...) {
        // Goes on with the previous document.
    }

    QString json;
    try {
        if (!HubClient || !PedidoAtual)
            throw HubError(kOffline);
        TRetornos ret;
        // The hub state the request reads, set right before it from the value held here.
        OrderIdAtual = orderId;
        HubClient->getConsultaPedidoID(ModoProducao != 0, ret);
        json = JsonRetorno;
        OrderText order = OrderText::readWithoutFreezing(json);
        if (!PedidoAtual)
            throw HubError(kOffline);
        PedidoAtual->fill(std::move(order));
    } catch (const std::exception&) {
        // The load ends here; the list may refresh while the operator reads the message.
        busy.reset();
        showAttention(kOffline);
        return;
    }

    // Both tables are worked out from the document now, so a refresh that replaces it while the
    // panel repaints cannot mix two orders.
    const QStringList detail = orderdetail::detailValues(*PedidoAtual, json);
    const QList<QStringList> items = orderdetail::itemValues(*PedidoAtual);

    MemTable& detalhes = dm_Velcarion_Zoru->FDMemTableJson_Detalhes_Pedido;
    orderdetail::writeDetailTable(detalhes, detail);
    showDetailCaptions(orderdetail::panelCaptions(detalhes));
    letWindowPaint();

    MemTable& itens = dm_Velcarion_Zoru->FDMemTableJson_Itens;
    orderdetail::writeItemTable(itens, items);
    loadedOrderId = orderId;
    itens.first();
    prepareItemRows();
    cl_Itens->setItemCount(itens.recordCount());
    cl_Itens->viewport()->update();
    showWhoElseHasOrder();
}

void TfrmPRINCIPAL::cl_PedidosKeyUp(int key)
{
    // The list moves its selection on the key press; only the arrows load what it moved to.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && cl_Pedidos->itemCount() > 1)
        cl_PedidosClick();
}
