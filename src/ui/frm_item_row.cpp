/*
 * Draws one row of the item list by hand from a template of three labels and a separator line. The
 * constructor gives each label its font, colour and design place, setFontPoints changes only the
 * font sizes, and paint turns the places into positions inside the given row. Captions start
 * empty, so they must be filled before paint runs.
 */
#include "ui/frm_item_row.h"

#include "app/controls.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kGrey = 4802889;
constexpr int kBlue = 12147712;
constexpr int kValorRightGap = 4;
constexpr int kLineTop = 44;
constexpr int kLineLeft = 4;
constexpr int kTextGap = 8; // between the texts on the left and the amount on the right

} // namespace

ItemRowTemplate::ItemRowTemplate()
{
    const QString arial = QStringLiteral("Arial");
    lb_DetalhesItem = {designFont(arial, 12), winColor(kGrey), QRect(7, 2, 217, 15), true, QString()};
    lb_DescricaoItem = {designFont(arial, 12, true), winColor(kGrey), QRect(7, 20, 134, 15), true, QString()};
    lb_ValorItem = {designFont(arial, 15, true), winColor(kBlue), QRect(0, 2, 79, 40), false, QString()};
}

void ItemRowTemplate::setFontPoints(int descricao, int detalhes, int valor)
{
    lb_DescricaoItem.font.setPointSize(descricao);
    lb_DetalhesItem.font.setPointSize(detalhes);
    lb_ValorItem.font.setPointSize(valor);
}

void ItemRowTemplate::paint(QPainter* p, const QRect& row) const
{
    p->save();
    p->setRenderHint(QPainter::TextAntialiasing);

    // The amount first: the texts on the left give way to it rather than run under it.
    const QFontMetrics valorMetrics(lb_ValorItem.font);
    // The design width of 79 is a minimum: a wider amount grows to the left because the right edge
    // is fixed. With row.right() at 399 and width 79, the rectangle starts at 317 and ends at 395,
    // leaving four pixels free.
    const int valorWidth =
        std::max(lb_ValorItem.place.width(), valorMetrics.horizontalAdvance(lb_ValorItem.caption));
    const QRect valorRect(row.right() - kValorRightGap - valorWidth + 1, row.top() + lb_ValorItem.place.top(),
                          valorWidth, lb_ValorItem.place.height());
    p->setFont(lb_ValorItem.font);
    p->setPen(lb_ValorItem.color);
    p->drawText(valorRect, Qt::AlignRight | Qt::AlignVCenter, lb_ValorItem.caption);
    const int textRight = valorRect.left() - kTextGap;

    for (const Label* l : {&lb_DetalhesItem, &lb_DescricaoItem}) {
        const QFontMetrics m(l->font);
        const int left = row.left() + l->place.left();
        // A row too narrow for any text gives a negative width, which is clamped to zero before
        // eliding.
        const QString text = m.elidedText(l->caption, Qt::ElideRight, std::max(0, textRight - left));
        const QRect r(left, row.top() + l->place.top(), m.horizontalAdvance(text), m.height());
        if (l->whiteBackground && !text.isEmpty())
            p->fillRect(r, Qt::white);
        p->setFont(l->font);
        p->setPen(l->color);
        p->drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
    }

    p->setPen(Qt::NoPen);
    p->fillRect(QRect(row.left() + kLineLeft, row.top() + kLineTop, line_PedidosWidth, 1),
                QColor(0xC0, 0xC0, 0xC0));
    p->restore();
}
