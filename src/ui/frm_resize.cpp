// Keeps the panels, columns and fonts in proportion to the window's width.
#include "app/unt_PRINCIPAL.h"
#include "ui/amount_column.h"
#include "ui/order_row_template.h"
#include "ui/resize_layout.h"
#include "widgets/controls.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {

void setPoints(QWidget* w, int points)
{
    QFont f = w->font();
    f.setPointSize(points);
    w->setFont(f);
}

// A label placed by hand keeps its left edge and takes the height its new font needs.
void setPointsKeepWidth(QLabel* l, int points)
{
    setPoints(l, points);
    l->resize(l->width(), l->sizeHint().height());
}

void moveLeft(QWidget* w, int left)
{
    w->move(left, w->y());
}

} // namespace

void TfrmPRINCIPAL::FormResize()
{
    if (!orderRows)
        return; // a resize during construction, before the row template exists
    ResizeInput in;
    in.outerWidth = frameGeometry().width();
    in.clientWidth = width();
    OrderRowLayout& row = orderRows->layout;
    in.statusLabelWidth = statusLabelWidth(orderRows->captions, row);
    in.tituloStatusLeft = lb_Titulo_Status->x();
    in.previousRowWidth = row.anchorWidth;
    const ResizeLayout l = computeResizeLayout(in);

    panel_DETAILS->setFixedWidth(l.detailsWidth);
    // The order rows are painted from these values (their template has no widgets of its own).
    row.anchorWidth = l.orderRow.rowWidth;
    row.recStatusLeft = l.orderRow.recStatusLeft;
    row.recStatusWidth = l.orderRow.recStatusWidth;
    row.lbStatusLeft = l.orderRow.statusLeft;
    row.lbDataLeft = l.orderRow.dataLeft;
    row.lbHoraLeft = l.orderRow.horaLeft;
    row.lbListaValorLeft = l.orderRow.listaValorLeft;
    row.orderIdFont.setPointSize(l.orderRow.orderIdPt);
    row.dataFont.setPointSize(l.orderRow.dataPt);
    row.statusFont.setPointSize(l.orderRow.statusPt);
    row.horaFont.setPointSize(l.orderRow.horaPt);
    row.zoruIdFont.setPointSize(l.orderRow.zoruIdPt);
    row.listaValorFont.setPointSize(l.orderRow.listaValorPt);
    moveLeft(lb_Titulo_DataHora, l.tituloDataHoraLeft);
    moveLeft(lb_Titulo_Status, l.tituloStatusLeft);
    panel_FOOTER_RIGHT->setFixedWidth(l.detailsWidth);
    panel_TOP_RIGHT->setFixedWidth(l.detailsWidth);
    moveLeft(circle_StatusApi, l.circleStatusLeft);
    moveLeft(lb_UltimaAtualizacao, l.ultimaAtualizacaoLeft);
    moveLeft(lb_DataHora, l.dataHoraLeft);
    rec_TituloPedidos->resize(l.tituloPedidosWidth, rec_TituloPedidos->height());
    moveLeft(spBTNConfig, l.configLeft);

    itemRow.setFontPoints(l.itemRow.descricaoPt, l.itemRow.detalhesPt, l.itemRow.valorPt);
    for (QLabel* label : {lb_PedidoRealizadoEM, lb_Nome, lb_Endereco, lb_CidadeUFCep})
        setPoints(label, l.topLabelsPt);
    setPointsKeepWidth(lb_PEDIDO, l.pedidoPt);
    for (QLabel* label : {lb_ValorPedido, lb_TaxaEntrega, lb_TaxaAdicional, lb_Desconto, lb_Troco})
        setPoints(label, l.amountsPt);
    setPoints(lb_TOTAL, l.totalPt);

    itemRow.line_PedidosWidth = l.itemRow.lineWidth;
    line_Titulo->setFixedWidth(l.lineTituloWidth);
    if (QLayout* col = panel_DETAILS->layout())
        col->setAlignment(line_Titulo, Qt::AlignLeft);

    // Set up on the first pass: the amount lines keep one column at every font size, and the
    // item list paints through its row template.
    if (!panel_DETAILS->findChild<AmountColumn*>(QString(), Qt::FindDirectChildrenOnly)) {
        new AmountColumn({lb_ValorPedido, lb_TaxaEntrega, lb_TaxaAdicional, lb_Desconto, lb_Troco, lb_TOTAL},
                         panel_DETAILS);
        prepareItemRows();
    }

    cl_Pedidos->viewport()->update();
    cl_Itens->viewport()->update();
}
