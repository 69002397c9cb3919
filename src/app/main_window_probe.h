/*
 * Hands out the window's widgets and some of its state by reading the window's members directly,
 * through one reference kept from construction. Nothing is copied or cached, except that the
 * details-reading flag comes back as a plain bool; the rest are live pointers and references, so a
 * caller can change the window through them. Reading members the window holds privately works only
 * while the window names this class a friend. Renaming a member there means changing its accessor
 * here.
 */
#pragma once

#include "app/unt_PRINCIPAL.h"

// The main window's controls and polling state, for what stands in for the operator: the
// automation socket of test builds and the tests. The program's own code reaches them only through
// the window's handlers, which hold them privately, and through the window's slots and signals.
class MainWindowProbe {
public:
    // Takes no ownership: the window must outlive the probe and every reference obtained from it.
    explicit MainWindowProbe(TfrmPRINCIPAL& w) : m_w(w) {}

    // The pointers are what the members hold at the moment of the call, so ask for them after
    // buildTopBand(), buildDetailsPanel() and buildFooter() have run. The widgets still belong to
    // the window; callers must not delete them.
    QWidget* panel_TOP() const { return m_w.panel_TOP; }
    Shape* rec_TituloPedidos() const { return m_w.rec_TituloPedidos; }
    QLabel* img_LOGO() const { return m_w.img_LOGO; }
    QLabel* lb_SubLOGO() const { return m_w.lb_SubLOGO; }
    QLabel* lb_Titulo_NumeroPedido() const { return m_w.lb_Titulo_NumeroPedido; }
    QLabel* lb_Titulo_DataHora() const { return m_w.lb_Titulo_DataHora; }
    QLabel* lb_Titulo_Status() const { return m_w.lb_Titulo_Status; }
    QPushButton* spBTNConfig() const { return m_w.spBTNConfig; }
    QWidget* panel_TOP_RIGHT() const { return m_w.panel_TOP_RIGHT; }
    Shape* circle_StatusApi() const { return m_w.circle_StatusApi; }
    QLabel* lb_UltimaAtualizacao() const { return m_w.lb_UltimaAtualizacao; }
    QLabel* lb_PEDIDO() const { return m_w.lb_PEDIDO; }
    QLabel* lb_DataHora() const { return m_w.lb_DataHora; }
    QLabel* lb_Pendentes() const { return m_w.lb_Pendentes; }
    ControlList* cl_Pedidos() const { return m_w.cl_Pedidos; }
    QWidget* panel_DETAILS() const { return m_w.panel_DETAILS; }
    QLabel* lb_PedidoRealizadoEM() const { return m_w.lb_PedidoRealizadoEM; }
    QLabel* lb_Nome() const { return m_w.lb_Nome; }
    QLabel* lb_Endereco() const { return m_w.lb_Endereco; }
    QLabel* lb_CidadeUFCep() const { return m_w.lb_CidadeUFCep; }
    QFrame* line_Titulo() const { return m_w.line_Titulo; }
    ControlList* cl_Itens() const { return m_w.cl_Itens; }
    QFrame* line_Pedidos_Footer() const { return m_w.line_Pedidos_Footer; }
    QLabel* lb_ValorPedido() const { return m_w.lb_ValorPedido; }
    QLabel* lb_TaxaEntrega() const { return m_w.lb_TaxaEntrega; }
    QLabel* lb_TaxaAdicional() const { return m_w.lb_TaxaAdicional; }
    QLabel* lb_Desconto() const { return m_w.lb_Desconto; }
    QLabel* lb_Troco() const { return m_w.lb_Troco; }
    QLabel* lb_TOTAL() const { return m_w.lb_TOTAL; }
    QWidget* panel_FOOTER() const { return m_w.panel_FOOTER; }
    RadioGroup* rg_FILTRO() const { return m_w.rg_FILTRO; }
    QLabel* lb_TituloCBFiltro() const { return m_w.lb_TituloCBFiltro; }
    QComboBox* cb_Filtro() const { return m_w.cb_Filtro; }
    QWidget* panel_FOOTER_RIGHT() const { return m_w.panel_FOOTER_RIGHT; }
    QWidget* panel_ImprimirPedido() const { return m_w.panel_ImprimirPedido; }
    QPushButton* SpBTN_Imprimir() const { return m_w.SpBTN_Imprimir; }
    QWidget* panel_FaturarPedido() const { return m_w.panel_FaturarPedido; }
    QPushButton* SpBTN_Faturar() const { return m_w.SpBTN_Faturar; }
    QTimer* Timer() const { return m_w.Timer; }
    QSystemTrayIcon* TrayIcon() const { return m_w.TrayIcon; }
    QMenu* PopupMenu() const { return m_w.PopupMenu; }
    QAction* Exibir() const { return m_w.Exibir; }
    QAction* historyAction() const { return m_w.historyAction; }
    QAction* Sair() const { return m_w.Sair; }

    // Const applies to the probe, not to the window behind its reference, so this gives write
    // access: assigning to the result changes the window's own counter.
    int& ContadorSegundos() const { return m_w.ContadorSegundos; }
    // The order reads that fill in the list's details columns after a rebuild are under way.
    bool listDetailsReading() const { return m_w.m_listDetailsReading; }
    QString& RetornoFeed() const { return m_w.RetornoFeed; }
    // Dereferences the window's pointer, so the rows must already exist.
    OrderRows& orderRows() const { return *m_w.orderRows; }
    ItemRowTemplate& itemRow() const { return m_w.itemRow; }
    // Writable as well. showWhoElseHasOrder() compares this id when its answer comes and drops the
    // answer if it has changed, so a write during that wait discards the result.
    QString& loadedOrderId() const { return m_w.loadedOrderId; }

private:
    // A reference can't be rebound, so a probe stays with one window for life.
    TfrmPRINCIPAL& m_w;
};
