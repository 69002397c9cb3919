#include "app/automation.h"

#ifdef ZORU_AUTOMATION

#include "app/main_window_probe.h"
#include "app/unt_PRINCIPAL.h"
#include "data/unt_DM.h"
#include "notify/unt_ALERTA.h"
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
#include <QPushButton>
#include <QSystemTrayIcon>

namespace {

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
    for (int i = 0; i < list.recordCount(); ++i) {
        QJsonObject r;
        r[QStringLiteral("orderId")] = list.valueAt(i + 1, QStringLiteral("ORDERID"));
        r[QStringLiteral("status")] = list.valueAt(i + 1, QStringLiteral("STATUS"));
        const QRect row = view->visualRect(view->model()->index(i, 0));
        if (i < view->itemCount() && row.intersects(viewport->rect())) {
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
        s[QStringLiteral("itensCount")] = m.cl_Itens()->itemCount();
        s[QStringLiteral("imprimirRect")] = globalRect(m.SpBTN_Imprimir());
        s[QStringLiteral("faturarRect")] = globalRect(m.SpBTN_Faturar());
        s[QStringLiteral("faturarEnabled")] = m.SpBTN_Faturar()->isEnabled();
        s[QStringLiteral("trayIconVisible")] = m.TrayIcon()->isVisible();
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
    return s;
}

} // namespace

void startAutomation()
{
    const QString name = qEnvironmentVariable("ZORU_AUTOMATION_SOCKET");
    if (name.isEmpty())
        return;
    auto* server = new QLocalServer(qApp);
    QLocalServer::removeServer(name);
    server->listen(name);
    QObject::connect(server, &QLocalServer::newConnection, server, [server]() {
        while (QLocalSocket* c = server->nextPendingConnection()) {
            QObject::connect(c, &QLocalSocket::readyRead, c, [c] {
                while (c->canReadLine()) {
                    if (c->readLine().trimmed() == "state")
                        c->write(QJsonDocument(state()).toJson(QJsonDocument::Compact) + '\n');
                }
            });
            QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
        }
    });
}

#else

void startAutomation()
{
}

#endif
