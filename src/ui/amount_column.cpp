#include "ui/amount_column.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kGap = 12;

// The caption split at its first colon: the title with the colon, and the amount after it.
bool split(const QString& caption, QString& title, QString& amount)
{
    const qsizetype colon = caption.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    title = caption.left(colon + 1);
    amount = caption.mid(colon + 1).trimmed();
    return true;
}

} // namespace

AmountColumn::AmountColumn(const QList<QLabel*>& labels, QObject* parent) : QObject(parent), m_labels(labels)
{
    for (QLabel* l : m_labels)
        l->installEventFilter(this);
}

bool AmountColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    auto* label = qobject_cast<QLabel*>(watched);
    QString title, amount;
    if (!label || !split(label->text(), title, amount))
        return false;

    // One column for all the lines: after the widest title, as wide as the widest amount.
    int titles = 0, amounts = 0;
    for (const QLabel* l : m_labels) {
        QString t, a;
        if (!split(l->text(), t, a))
            continue;
        const QFontMetrics m(l->font());
        titles = std::max(titles, m.horizontalAdvance(t));
        amounts = std::max(amounts, m.horizontalAdvance(a));
    }
    const QRect r = label->contentsRect();
    const int columnRight = std::min(r.right(), r.left() + titles + kGap + amounts);

    QPainter p(label);
    p.setFont(label->font());
    p.setPen(label->palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!amount.isEmpty())
        p.drawText(QRect(r.left(), r.top(), columnRight - r.left() + 1, r.height()),
                   Qt::AlignRight | Qt::AlignVCenter, amount);
    return true;
}
