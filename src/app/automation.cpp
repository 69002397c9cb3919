/*
 * Answers line commands on a local socket with a JSON snapshot of the windows, and can hold one
 * thread at a chosen step. startAutomation reads the environment, hooks pauseIfNamed into the
 * late-cancellation code and listens. The socket's handlers run on the application's thread, where
 * widgets may be touched; each recognised line first acts, then is answered with state(). The held
 * thread and the window's thread share one Pause, guarded by its mutex. A step reached on the
 * window's thread itself could not be released by command, since nothing would read the socket
 * meanwhile.
 */
#include "app/automation.h"

#ifdef ZORU_AUTOMATION

#include "app/main_window_probe.h"
#include "app/unt_PRINCIPAL.h"
#include "data/unt_DM.h"
#include "notify/unt_ALERTA.h"
#include "pharmacy/late_cancel.h"
#include "ui/order_row_template.h"
#include "widgets/controls.h"
#include "widgets/unt_ATENCAO.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The step named by ZORU_AUTOMATION_PAUSE holds the thread that reaches it, the first time, until
// the test says "release" (a minute at most), so that the test can change the world outside the
// program (the network, the database) at that exact point.
struct Pause {
    std::mutex mutex;
    std::condition_variable released;
    QString step;
    // Set at the first arrival and not cleared, so later passes through the same step go straight
    // on.
    bool used = false;
    bool waiting = false;
    // Stays true once set: a "release" sent before the step is reached lets the thread pass
    // without waiting.
    bool go = false;
};

Pause& thePause()
{
    // Built at the first call; the language makes that initialisation happen once even if two
    // threads arrive together.
    static Pause p;
    return p;
}

void pauseIfNamed(const char* step)
{
    Pause& p = thePause();
    std::unique_lock lock(p.mutex);
    if (p.used || p.step != QLatin1String(step))
        return;
    p.used = true;
    p.waiting = true;
    // The wait gives up the mutex while it sleeps, so pausedAt and releasePause can still take it.
    // The predicate ignores spurious wake-ups, and after a minute the thread goes on as if
    // released.
    p.released.wait_for(lock, std::chrono::minutes(1), [&p] { return p.go; });
    p.waiting = false;
}

QString pausedAt()
{
    Pause& p = thePause();
    std::lock_guard lock(p.mutex);
    return p.waiting ? p.step : QString();
}

void releasePause()
{
    Pause& p = thePause();
    {
        std::lock_guard lock(p.mutex);
        p.go = true;
    }
    // Notified after the lock is dropped, so the woken thread need not block again on the mutex.
    p.released.notify_all();
}

// Ok pressed on every alert in a dialog of its own, by a click on its button's face as the
// operator gives it.
void pressOkOnAlerts()
{
    // The list is a copy, so an alert that closes during its click does not disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* alert = qobject_cast<TfrmATENCAO*>(w);
        if (!alert || alert == frmATENCAO || !alert->isVisible())
            continue;
        // geometry() is in the coordinates of the parent of Image3 and is used as the alert's own,
        // which holds while the image sits directly on the alert. childAt then finds whatever
        // child lies on top there.
        const QPoint at = alert->Image3->geometry().center();
        QWidget* face = alert->childAt(at);
        if (!face)
            continue;
        const QPointF local = face->mapFrom(alert, at);
        const QPointF global = face->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // A release event carries the buttons still down after it, hence NoButton here and
        // LeftButton in the press.
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(face, &press);
        QApplication::sendEvent(face, &release);
    }
}

QJsonArray globalRect(const QWidget* w)
{
    const QPoint p = w->mapToGlobal(QPoint(0, 0));
    return QJsonArray{p.x(), p.y(), w->width(), w->height()};
}

// The rows of the list's current view: order id, status code and where the row's status shape
// is painted (global coordinates), so a test can check its colour on a screenshot.
QJsonArray orderRows(const MainWindowProbe& m)
{
    QJsonArray rows;
    if (!dm_Velcarion_Zoru)
        return rows;
    const MemTable& list = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    if (!list.isOpen() || list.fieldCount() == 0)
        return rows;
    const OrderRowLayout& layout = m.orderRows().layout;
    ControlList* view = m.cl_Pedidos();
    QWidget* viewport = view->viewport();
    // The view counts rows from 0 and the table's records from 1, hence i + 1 below.
    for (int i = 0; i < list.recordCount(); ++i) {
        QJsonObject r;
        r[QStringLiteral("orderId")] = list.valueAt(i + 1, QStringLiteral("ORDERID"));
        r[QStringLiteral("status")] = list.valueAt(i + 1, QStringLiteral("STATUS"));
        const QRect row = view->visualRect(view->model()->index(i, 0));
        // A row scrolled out of sight, or beyond the view's own count, is still listed but has no
        // statusRect. A partly visible row gets one.
        if (i < view->itemCount() && row.intersects(viewport->rect())) {
            // The shape keeps its distance from the row's right edge: with an anchorWidth of 800,
            // a row 900 wide moves it 100 to the right. Its top offset 7 and height 28 are written
            // out here, so they must change together with the row's painting.
            const int shift = row.width() - layout.anchorWidth;
            const QPoint shape =
                viewport->mapToGlobal(row.topLeft() + QPoint(layout.recStatusLeft + shift, 7));
            r[QStringLiteral("statusRect")] = QJsonArray{shape.x(), shape.y(), layout.recStatusWidth, 28};
        }
        rows.append(r);
    }
    return rows;
}

QJsonObject state()
{
    QJsonObject s;
    // The keys of a window that does not exist are left out, not sent as null.
    if (TfrmPRINCIPAL* w = frmPRINCIPAL) {
        const MainWindowProbe m(*w);
        s[QStringLiteral("mainVisible")] = w->isVisible();
        s[QStringLiteral("mainRect")] = globalRect(w);
        s[QStringLiteral("lb_Pendentes")] = m.lb_Pendentes()->text();
        s[QStringLiteral("lb_DataHora")] = m.lb_DataHora()->text();
        s[QStringLiteral("lb_PEDIDO")] = m.lb_PEDIDO()->text();
        s[QStringLiteral("lb_Nome")] = m.lb_Nome()->text();
        s[QStringLiteral("lb_Endereco")] = m.lb_Endereco()->text();
        s[QStringLiteral("lb_TOTAL")] = m.lb_TOTAL()->text();
        s[QStringLiteral("cb_Filtro")] = m.cb_Filtro()->currentText();
        s[QStringLiteral("pedidosCount")] = m.cl_Pedidos()->itemCount();
        s[QStringLiteral("pedidosEnabled")] = m.cl_Pedidos()->isEnabled();
        s[QStringLiteral("pedidosRect")] = globalRect(m.cl_Pedidos()->viewport());
        s[QStringLiteral("pedidosRowHeight")] = m.cl_Pedidos()->itemHeight();
        s[QStringLiteral("pedidosSelected")] = m.cl_Pedidos()->itemIndex();
        s[QStringLiteral("pedidosRows")] = orderRows(m);
        s[QStringLiteral("pedidosDetailsReading")] = m.listDetailsReading();
        s[QStringLiteral("itensCount")] = m.cl_Itens()->itemCount();
        s[QStringLiteral("imprimirRect")] = globalRect(m.SpBTN_Imprimir());
        s[QStringLiteral("faturarRect")] = globalRect(m.SpBTN_Faturar());
        s[QStringLiteral("faturarEnabled")] = m.SpBTN_Faturar()->isEnabled();
        s[QStringLiteral("trayIconVisible")] = m.TrayIcon()->isVisible();
        // Already in screen coordinates, unlike the widgets' rectangles, which globalRect has to
        // map.
        const QRect tray = m.TrayIcon()->geometry();
        s[QStringLiteral("trayIconRect")] = QJsonArray{tray.x(), tray.y(), tray.width(), tray.height()};
        s[QStringLiteral("trayToolTip")] = m.TrayIcon()->toolTip();
        s[QStringLiteral("trayAvailable")] = QSystemTrayIcon::isSystemTrayAvailable();
    }
    if (Tfrm_Alerta* a = frm_Alerta) {
        s[QStringLiteral("popupVisible")] = a->isVisible();
        s[QStringLiteral("popupRect")] = globalRect(a);
        s[QStringLiteral("popupText")] = a->lb_NovosPedidosFila->text();
        s[QStringLiteral("popupClickRect")] = globalRect(a->lb_Desc3_POPUP);
    }
    if (TfrmATENCAO* d = frmATENCAO) {
        s[QStringLiteral("attentionVisible")] = d->isVisible();
        s[QStringLiteral("attentionMessage")] = d->message();
        s[QStringLiteral("attentionOkRect")] = globalRect(d->Image3);
    }
    // Alerts shown in dialogs of their own, in front of the attention dialog (cancellations).
    QJsonArray alerts;
    // The same filter as pressOkOnAlerts, so the messages listed are those of the alerts "ok"
    // would try to press.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<TfrmATENCAO*>(w); alert && alert != frmATENCAO && alert->isVisible())
            alerts.append(alert->message());
    s[QStringLiteral("alerts")] = alerts;
    // The default error report's message boxes, so a test sees an error instead of a timeout.
    QJsonArray boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes.append(box->text());
    s[QStringLiteral("messageBoxes")] = boxes;
    s[QStringLiteral("pausedAt")] = pausedAt();
    return s;
}

} // namespace

void startAutomation()
{
    const QString name = qEnvironmentVariable("ZORU_AUTOMATION_SOCKET");
    if (name.isEmpty())
        return;
    if (const QString step = qEnvironmentVariable("ZORU_AUTOMATION_PAUSE"); !step.isEmpty()) {
        // Stored before the hook is set, so a thread coming through the hook finds the step in
        // place.
        thePause().step = step;
        pos::lateCancelStepForTests = pauseIfNamed;
    }
    auto* server = new QLocalServer(qApp);
    // On Unix a run that crashed can leave its socket file behind, and listen would then fail on
    // the name.
    QLocalServer::removeServer(name);
    server->listen(name);
    QObject::connect(server, &QLocalServer::newConnection, server, [server]() {
        while (QLocalSocket* c = server->nextPendingConnection()) {
            QObject::connect(c, &QLocalSocket::readyRead, c, [c] {
                // An incomplete line stays buffered until more data comes; several lines arriving
                // together are answered in order.
                while (c->canReadLine()) {
                    // Every command is answered with the state after it.
                    const QByteArray command = c->readLine().trimmed();
                    // The held thread clears its own waiting flag after it wakes, so the answer to
                    // "release" may still show pausedAt; a later "state" shows it gone. An unknown
                    // command gets no answer.
                    if (command == "release")
                        releasePause();
                    else if (command == "ok")
                        pressOkOnAlerts();
                    else if (command != "state")
                        continue;
                    // Compact JSON contains no raw line breaks, so the newline marks the end of
                    // the answer.
                    c->write(QJsonDocument(state()).toJson(QJsonDocument::Compact) + '\n');
                }
            });
            // Deleted later because the signal comes from the socket itself, which must outlive
            // its own handler.
            QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
        }
    });
}

#else

// Lets the start-up call this unconditionally in builds without the automation.
void startAutomation()
{
}

#endif
