/*
 * Paints an item row in which the amount shares a baseline with the name and the details line
 * above has the row's width to itself. Every vertical position is worked out from the current font
 * metrics, so the sizes given to setFontPoints move the texts at the next paint. The captions are
 * read as they stand, and the painter's state is saved first and restored at the end.
 */
#include "ui/item_row_template.h"

#include "widgets/controls.h"
#include "widgets/palette.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

using palette::kGrey;
constexpr int kBlue = palette::kDeepBlue;
constexpr int kValorRightGap = 4;
constexpr int kLineTop = 44;
constexpr int kLineLeft = 4;
constexpr int kTextGap = 8; // between the texts on the left and the amount on the right

} // namespace

ItemRowTemplate::ItemRowTemplate()
{
    const QString& arial = palette::kArial;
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

    // The small line on top may use the whole row; the name below it shares its line with the
    // amount, which sits on the name's baseline at the row's right edge.
    const QFontMetrics detalhes(lb_DetalhesItem.font);
    const QFontMetrics descricao(lb_DescricaoItem.font);
    const QFontMetrics valor(lb_ValorItem.font);
    const int detalhesTop = row.top() + lb_DetalhesItem.place.top();
    // The name moves down when the details font outgrows its design place. At row top 0, a details
    // height of 24 gives max(20, 2 + 24) = 26, while a height of 15 keeps 20.
    const int descricaoTop =
        std::max(row.top() + lb_DescricaoItem.place.top(), detalhesTop + detalhes.height());
    const int baseline = descricaoTop + descricao.ascent();
    // The amount is measured, never elided. With row.right() at 399 and a 60-pixel caption it
    // starts at 336 and ends at 395, so the name must stop before 328.
    const int valorLeft = row.right() - kValorRightGap - valor.horizontalAdvance(lb_ValorItem.caption) + 1;

    p->setFont(lb_ValorItem.font);
    p->setPen(lb_ValorItem.color);
    p->drawText(QPoint(valorLeft, baseline), lb_ValorItem.caption);

    auto text = [&](const Label& l, const QFontMetrics& m, int top, int right) {
        const int left = row.left() + l.place.left();
        // The right limit is exclusive, and a limit left of the text's start counts as zero width.
        const QString shown = m.elidedText(l.caption, Qt::ElideRight, std::max(0, right - left));
        if (shown.isEmpty())
            return;
        const QRect r(left, top, m.horizontalAdvance(shown), m.height());
        if (l.whiteBackground)
            p->fillRect(r, Qt::white);
        p->setFont(l.font);
        p->setPen(l.color);
        p->drawText(r, Qt::AlignLeft | Qt::AlignTop, shown);
    };
    text(lb_DetalhesItem, detalhes, detalhesTop, row.right() - kValorRightGap);
    text(lb_DescricaoItem, descricao, descricaoTop, valorLeft - kTextGap);

    p->fillRect(QRect(row.left() + kLineLeft, row.top() + kLineTop, line_PedidosWidth, 1),
                QColor(0xC0, 0xC0, 0xC0));
    p->restore();
}
