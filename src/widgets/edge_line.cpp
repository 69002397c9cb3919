/*
 * Keeps a label at the foot of its host by filtering the host's resize events. The host is also
 * the parent and must not be null.
 */
#include "widgets/edge_line.h"

#include <QEvent>

EdgeLine::EdgeLine(QWidget* host) : QLabel(host)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setContentsMargins(4, 2, 4, 2);
    host->installEventFilter(this);
    hide();
}

void EdgeLine::showText(const QString& text)
{
    setText(text);
    if (text.isEmpty()) {
        hide();
        return;
    }
    // Placed anew for each text, since the height comes from the size hint.
    place();
    show();
    raise();
}

bool EdgeLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void EdgeLine::place()
{
    const QWidget* host = parentWidget();
    const int h = sizeHint().height();
    setGeometry(0, host->height() - h, host->width(), h);
}
