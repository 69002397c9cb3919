#include "widgets/dialog_wait.h"

#include <QDialog>
#include <QPointer>

namespace dialogwait {

namespace {
Answerer g_answerer;
}

void setAnswerer(Answerer answerer)
{
    g_answerer = std::move(answerer);
}

void shown(QDialog& dialog)
{
    if (!g_answerer)
        return;
    // Queued: the show handler runs before the dialog's event loop starts, and an answer given
    // before that loop runs would be lost on it.
    QPointer<QDialog> d(&dialog);
    QMetaObject::invokeMethod(
        &dialog,
        [d] {
            if (d && d->isVisible() && g_answerer)
                g_answerer(*d);
        },
        Qt::QueuedConnection);
}

} // namespace dialogwait
