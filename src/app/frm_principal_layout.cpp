// Builds the main window's components at their design places, sizes, fonts and colours.
#include "app/unt_PRINCIPAL.h"
#include "orders/stage_entries.h"
#include "widgets/controls.h"
#include "widgets/edge_line.h"
#include "widgets/palette.h"
#include "widgets/pictures.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using palette::kArial;
using palette::kGreen;
using palette::kGrey;
// An int, not a QColor, because it passes through winColor() like the other palette numbers; the
// add() helper further down takes such a number too.
constexpr int kBlue = palette::kDeepBlue;

// Makes a label that its parent owns, placed at fixed coordinates and sized to the text given
// here. Outside a layout it keeps that size: a longer text set later is cut off until something
// resizes the label.
QLabel* label(QWidget* parent, const QString& text, const QFont& font, const QColor& color, int x = 0,
              int y = 0)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    setTextColor(l, color);
    l->move(x, y);
    // After setFont(), since the fitted size depends on the font.
    l->adjustSize();
    return l;
}

// The line is the background of a frame one pixel high. The width is left open, so it comes from
// the layout the caller adds it to.
QFrame* greyLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    setBackgroundColor(line, QColor(0xC0, 0xC0, 0xC0));
    return line;
}

// A coloured panel holding a flat button with white bold text, as the footer's two actions.
QPushButton* footerButton(QWidget* panel, const QString& text)
{
    auto* b = new QPushButton(text, panel);
    b->setFlat(true);
    b->setFont(designFont(kArial, 16, true));
    // Covers the whole 145 by 49 panel made in buildFooter(). No layout ties the two together, so
    // their sizes have to be changed in both places.
    b->setGeometry(0, 0, 145, 49);
    b->setCursor(Qt::PointingHandCursor);
    // The button paints no background of its own, so the panel's colour shows through; pressing it
    // lays black at alpha 40 of 255 over that colour. Disabling changes only the text colour.
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"
                                    "QPushButton:disabled { color: #d0d0d0; }"
                                    "QPushButton:pressed { background: rgba(0,0,0,40); }"));
    return b;
}

} // namespace

// Builds the band without a parent, so whoever assembles the window has to take it in. Meant to
// run once: a second call would make new widgets and point the members at those.
void TfrmPRINCIPAL::buildTopBand()
{
    panel_TOP = new QWidget;
    panel_TOP->setObjectName(QStringLiteral("panel_TOP"));
    panel_TOP->setFixedHeight(67);
    setBackgroundColor(panel_TOP, Qt::white);
    auto* row = new QHBoxLayout(panel_TOP);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* left = new QWidget(panel_TOP);
    // Takes the width the fixed right part leaves. Its children sit at absolute coordinates and
    // don't move when it grows.
    row->addWidget(left, 1);

    // Created before the titles because later siblings are drawn on top: the white titles are
    // readable only over this black bar. It ends at 39 + 28 = 67, the band's foot.
    rec_TituloPedidos = new Shape(Shape::Kind::RoundRect, left);
    rec_TituloPedidos->setGeometry(2, 39, 377, 28);
    rec_TituloPedidos->setBrushColor(Qt::black);
    img_LOGO = new QLabel(left);
    // Starts outside its parent, which clips it: of 129 by 29 pixels, 126 by 24 show. The subtitle
    // at y 22 is created later and so lies over the logo's last two rows.
    img_LOGO->setGeometry(-3, -5, 129, 29);
    img_LOGO->setPixmap(logoPicture(QSize(129, 29)));
    lb_SubLOGO = label(left, QStringLiteral("Integração e-Commerce"), designFont(kArial, 13, false, true),
                       winColor(kGrey), 6, 22);
    const QFont titleFont = designFont(kArial, 15);
    lb_Titulo_NumeroPedido = label(left, QStringLiteral("N.º Pedido"), titleFont, Qt::white, 8, 44);
    lb_Titulo_DataHora = label(left, QStringLiteral("Data/Hora"), titleFont, Qt::white, 113, 44);
    lb_Titulo_Status = label(left, QStringLiteral("Status do Pedido"), titleFont, Qt::white, 262, 44);

    spBTNConfig = new QPushButton(QStringLiteral("Configurações"), left);
    spBTNConfig->setObjectName(QStringLiteral("spBTNConfig"));
    // Ends at y 36, three pixels above the title bar.
    spBTNConfig->setGeometry(247, 2, 130, 34);
    spBTNConfig->setFont(designFont(kArial, 16, true, true));
    spBTNConfig->setFlat(true);
    spBTNConfig->setCursor(Qt::PointingHandCursor);

    panel_TOP_RIGHT = new QWidget(panel_TOP);
    panel_TOP_RIGHT->setObjectName(QStringLiteral("panel_TOP_RIGHT"));
    panel_TOP_RIGHT->setFixedWidth(397);
    setBackgroundColor(panel_TOP_RIGHT, Qt::white);
    row->addWidget(panel_TOP_RIGHT);
    circle_StatusApi = new Shape(Shape::Kind::Circle, panel_TOP_RIGHT);
    // 372 + 25 = 397, so the circle touches the panel's right edge; a change of the panel's width
    // must move it too.
    circle_StatusApi->setGeometry(372, 3, 25, 20);
    circle_StatusApi->setBrushColor(winColor(kGreen));
    // The four labels from here on start empty and were fitted to no text. Code that fills them
    // has to refit them as well, since no layout does it.
    lb_Pendentes = label(panel_TOP_RIGHT, QString(), designFont(kArial, 16, true), winColor(kBlue), 9, 22);
    lb_UltimaAtualizacao =
        label(panel_TOP_RIGHT, QString(), designFont(kArial, 12, false, true), winColor(4605510), 197, 4);
    lb_DataHora = label(panel_TOP_RIGHT, QString(), designFont(kArial, 19, true), winColor(kBlue), 207, 20);
    lb_PEDIDO = label(panel_TOP_RIGHT, QString(), designFont(kArial, 16, true), winColor(kGrey), 9, 44);
}

// Stacks the order's details in one column. The column only appends, so the order of the calls
// below is the order on screen.
void TfrmPRINCIPAL::buildDetailsPanel()
{
    panel_DETAILS = new QWidget;
    panel_DETAILS->setObjectName(QStringLiteral("panel_DETAILS"));
    panel_DETAILS->setFixedWidth(400);
    setBackgroundColor(panel_DETAILS, Qt::white);
    auto* col = new QVBoxLayout(panel_DETAILS);
    col->setContentsMargins(0, 2, 0, 2);
    col->setSpacing(1);

    const QFont plain = designFont(kArial, 15);
    // Makes a label and appends it to the column, which then sets its place and size; label()'s
    // own x and y don't matter here. The left margin of 10 indents the text.
    auto add = [&](const QString& text, const QFont& font, int color) {
        QLabel* l = label(panel_DETAILS, text, font, winColor(color));
        l->setContentsMargins(10, 0, 0, 0);
        col->addWidget(l);
        return l;
    };
    // Carries the hint until an order's text replaces it; the three labels after it start empty.
    lb_PedidoRealizadoEM =
        add(QStringLiteral("Selecione o pedido ao lado pra exibir os detalhes."), plain, kGrey);
    lb_Nome = add(QString(), designFont(kArial, 15, true), kBlue);
    lb_Endereco = add(QString(), plain, kGrey);
    lb_CidadeUFCep = add(QString(), plain, kGrey);
    line_Titulo = greyLine(panel_DETAILS);
    col->addWidget(line_Titulo);

    cl_Itens = new ControlList(panel_DETAILS);
    cl_Itens->setObjectName(QStringLiteral("cl_Itens"));
    cl_Itens->setItemHeight(45);
    cl_Itens->setSelectedOpacity(130);
    // palette() gives a const reference, so the colour is set on a copy and reaches the list only
    // through setPalette().
    QPalette pal = cl_Itens->palette();
    pal.setColor(QPalette::Base, winColor(15925247));
    cl_Itens->setPalette(pal);
    // The only entry with a stretch factor: the list takes the height left over by the labels and
    // lines.
    col->addWidget(cl_Itens, 1);
    // A child of the list and not an entry of the column, so it takes no height from the rows
    // around it and is destroyed with the list.
    m_watchLine = new EdgeLine(cl_Itens);
    m_watchLine->setObjectName(QStringLiteral("lb_OutrasEstacoes"));
    m_watchLine->setFont(designFont(kArial, 12, true));
    QPalette warn = m_watchLine->palette();
    warn.setColor(QPalette::Window, QColor(255, 232, 170));
    warn.setColor(QPalette::WindowText, QColor(170, 20, 20));
    m_watchLine->setPalette(warn);

    line_Pedidos_Footer = greyLine(panel_DETAILS);
    col->addWidget(line_Pedidos_Footer);
    lb_ValorPedido = add(QStringLiteral(" + Valor do Pedido:"), plain, kGrey);
    lb_TaxaEntrega = add(QStringLiteral(" + Taxa de Entrega:"), plain, kGrey);
    lb_TaxaAdicional = add(QStringLiteral(" + Taxa Adicional:"), plain, kGrey);
    lb_Desconto = add(QStringLiteral("  - Desconto:"), plain, kGrey);
    lb_Troco = add(QStringLiteral("  - Valor de troco:"), plain, kGrey);
    lb_TOTAL = add(QStringLiteral("  TOTAL:"), designFont(kArial, 19, true), kBlue);
}

// Places the filter on the left by coordinates and the two actions on the right by a layout. No
// signal is connected here.
void TfrmPRINCIPAL::buildFooter()
{
    panel_FOOTER = new QWidget;
    panel_FOOTER->setObjectName(QStringLiteral("panel_FOOTER"));
    panel_FOOTER->setFixedHeight(57);
    setBackgroundColor(panel_FOOTER, winColor(15790320));
    auto* row = new QHBoxLayout(panel_FOOTER);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* left = new QWidget(panel_FOOTER);
    row->addWidget(left, 1);

    rg_FILTRO = new RadioGroup(stages::names(), left);
    rg_FILTRO->setObjectName(QStringLiteral("rg_FILTRO"));
    rg_FILTRO->setFont(designFont(kArial, 16, true));
    rg_FILTRO->setFlat(true);
    rg_FILTRO->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0; padding: 0; }"));
    rg_FILTRO->setGeometry(4, 0, 132, 57);
    // The combo below is filled with the same 0; change both together so the two filter controls
    // start in agreement.
    rg_FILTRO->setItemIndex(0);

    lb_TituloCBFiltro = label(left, QStringLiteral("Exibir somente o Status:"), designFont(kArial, 16, true),
                              winColor(kBlue), 139, 4);
    cb_Filtro = new QComboBox(left);
    cb_Filtro->setObjectName(QStringLiteral("cb_Filtro"));
    cb_Filtro->setFont(designFont(kArial, 16, true));
    // Ends at 29 + 27 = 56, inside the footer's 57 pixels, with its title above it from y 4.
    cb_Filtro->setGeometry(139, 29, 239, 27);
    cb_Filtro->addItems(stages::entries(0, true));
    cb_Filtro->setCurrentIndex(0);

    panel_FOOTER_RIGHT = new QWidget(panel_FOOTER);
    panel_FOOTER_RIGHT->setObjectName(QStringLiteral("panel_FOOTER_RIGHT"));
    panel_FOOTER_RIGHT->setFixedWidth(400);
    row->addWidget(panel_FOOTER_RIGHT);
    // Centres the pair: 145 + 30 + 145 = 320 of 400 pixels, so the equal stretches leave 40 on
    // each side. In height, 4 + 49 + 4 fills the footer's 57 exactly.
    auto* buttons = new QHBoxLayout(panel_FOOTER_RIGHT);
    buttons->setContentsMargins(0, 4, 0, 4);
    buttons->setSpacing(30);
    buttons->addStretch(1);
    panel_ImprimirPedido = new QWidget(panel_FOOTER_RIGHT);
    panel_ImprimirPedido->setFixedSize(145, 49);
    setBackgroundColor(panel_ImprimirPedido, winColor(kBlue));
    SpBTN_Imprimir = footerButton(panel_ImprimirPedido, QStringLiteral("Imprimir Pedido"));
    SpBTN_Imprimir->setObjectName(QStringLiteral("SpBTN_Imprimir"));
    panel_FaturarPedido = new QWidget(panel_FOOTER_RIGHT);
    panel_FaturarPedido->setFixedSize(145, 49);
    setBackgroundColor(panel_FaturarPedido, winColor(kGreen));
    SpBTN_Faturar = footerButton(panel_FaturarPedido, QStringLiteral("Enviar para o PDV"));
    SpBTN_Faturar->setObjectName(QStringLiteral("SpBTN_Faturar"));
    // The panels go into the layout, not the buttons, which lie inside them at a fixed geometry.
    buttons->addWidget(panel_ImprimirPedido);
    buttons->addWidget(panel_FaturarPedido);
    buttons->addStretch(1);
}
