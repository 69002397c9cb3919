#pragma once

// The window's proportions, worked out from its width alone: the details panel takes half the
// window, the order list the rest (w), and the columns and fonts follow w. Font sizes are points.

// Where the order-row template's controls go and how big their fonts are, for rows as wide as
// the order list (rowWidth). rec_Status, lb_Status and lb_ListaValor keep their distance to the
// row's right edge: a row painted narrower or wider than rowWidth moves them by the difference.
// Font sizes of 0 mean the design fonts (no resize has run yet).
struct OrderRowNumbers {
    int rowWidth = 384;
    int statusLabelWidth = 140; // lb_Status as the row preparation leaves it (at least 140)
    int recStatusLeft = 241;
    int recStatusWidth = 139;
    int statusLeft = 242;
    int dataLeft = 149;
    int horaLeft = 149;
    int listaValorLeft = 136;
    int orderIdPt = 0;
    int dataPt = 0;
    int statusPt = 0;
    int horaPt = 0;
    int zoruIdPt = 0;
    int listaValorPt = 0;
};

// The item-row template of the details panel.
struct ItemRowLayout {
    int descricaoPt = 0;
    int detalhesPt = 0;
    int valorPt = 0;
    int lineWidth = 390;
};

struct ResizeInput {
    int outerWidth = 800;       // the window with its borders
    int clientWidth = 784;      // the window's inside
    int statusLabelWidth = 140; // current width of lb_Status
    int tituloStatusLeft = 262; // current left of lb_Titulo_Status (before this pass moves it)
    int previousRowWidth = 384; // the row width the previous pass laid the row out for
};

struct ResizeLayout {
    int detailsWidth = 0; // panel_DETAILS, cl_Itens, panel_TOP_RIGHT and panel_FOOTER_RIGHT
    int listWidth = 0;    // w: the order list
    OrderRowNumbers orderRow;
    ItemRowLayout itemRow;
    int tituloDataHoraLeft = 0;
    int tituloStatusLeft = 0;
    int circleStatusLeft = 0;
    int ultimaAtualizacaoLeft = 0;
    int dataHoraLeft = 0;
    int tituloPedidosWidth = 0;
    int configLeft = 0;
    int topLabelsPt = 0; // lb_PedidoRealizadoEM, lb_Nome, lb_Endereco, lb_CidadeUFCep
    int pedidoPt = 0;    // lb_PEDIDO
    int amountsPt = 0;   // lb_ValorPedido, lb_TaxaEntrega, lb_TaxaAdicional, lb_Desconto, lb_Troco
    int totalPt = 0;     // lb_TOTAL
    int lineTituloWidth = 0;
};

ResizeLayout computeResizeLayout(const ResizeInput& in);
