/*
 * Draws one order-list row by hand, back to front: the rounded status shape, the captions, then
 * the status text over the shape. All positions are relative to the row's top left corner. Fonts
 * and column positions come from the layout as it stands at the moment of painting, and the caller
 * supplies captions already filled for this row, so nothing is carried from one row to the next.
 */
#include "ui/order_row_template.h"

#include "widgets/palette.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

// Red is the low byte: 184050 gives red 242, green 206, blue 2.
QColor winRgb(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QFont font(int pixelHeight, bool bold = false, bool italic = false)
{
    QFont f(palette::kArial);
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

using palette::kGrey;
constexpr int kBlue = palette::kDeepBlue;

// A label that sizes itself to its text, drawn at its place within the row.
void label(QPainter& p, const QPoint& at, const QString& text, const QFont& f, int color)
{
    if (text.isEmpty())
        return;
    p.setFont(f);
    p.setPen(winRgb(color));
    const QFontMetrics fm(f);
    // drawText clips to its rectangle, so the rectangle is measured with the very font that draws,
    // plus one pixel of width.
    p.drawText(QRect(at, QSize(fm.horizontalAdvance(text) + 1, fm.height())), Qt::AlignLeft | Qt::AlignTop,
               text);
}

} // namespace

OrderRowLayout::OrderRowLayout()
    : orderIdFont(font(13)), dataFont(font(15, true)), horaFont(font(15)), statusFont(font(12, true)),
      zoruIdFont(font(13)), codigoZoruFont(font(13, true)), marketplaceFont(font(15, false, true)),
      listaValorFont(font(16, true))
{
}

// Measures with the same font the painting uses; a caption 90 pixels wide gives 140, one 170 wide
// gives 170.
int statusLabelWidth(const OrderRowCaptions& t, const OrderRowLayout& layout)
{
    return std::max(QFontMetrics(layout.statusFont).horizontalAdvance(t.lb_Status), kMinStatusLabelWidth);
}

void paintOrderRow(QPainter& p, const QRect& row, const OrderRowCaptions& t, const OrderRowLayout& layout)
{
    p.save();
    // The clip is set before the translation because `row` is in the painter's incoming
    // coordinates; set afterwards, it would be offset twice.
    p.setClipRect(row);
    p.translate(row.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The three right-anchored controls keep their distance from the row's right edge.
    const int shift = row.width() - layout.anchorWidth;

    p.setPen(Qt::NoPen);
    p.setBrush(winRgb(t.statusFill));
    // In a row 400 wide with the default layout, shift is 16 and the shape starts at 257; a row
    // narrower than anchorWidth shifts left.
    p.drawRoundedRect(QRect(layout.recStatusLeft + shift, 7, layout.recStatusWidth, 28), 8, 8);

    if (t.orderIdVisible)
        label(p, {2, 24}, t.lb_OrderID, layout.orderIdFont, kGrey);
    label(p, {layout.lbDataLeft, 3}, t.lb_DATA, layout.dataFont, kGrey);
    label(p, {layout.lbHoraLeft, 22}, t.lb_HORA, layout.horaFont, kBlue);
    label(p, {0, 5}, t.lb_CodigoZoru, layout.codigoZoruFont, kBlue);
    label(p, {2, 41}, t.lb_Marketplace, layout.marketplaceFont, kGrey);
    if (t.listaValorVisible)
        label(p, {layout.lbListaValorLeft + shift, 40}, t.lb_ListaValor, layout.listaValorFont, kGrey);

    // White bold status text, centred over the shape.
    p.setFont(layout.statusFont);
    p.setPen(Qt::white);
    const QFontMetrics fm(layout.statusFont);
    p.drawText(QRect(layout.lbStatusLeft + shift, 12, statusLabelWidth(t, layout), fm.height()),
               Qt::AlignHCenter | Qt::AlignTop, t.lb_Status);
    p.restore();
}
