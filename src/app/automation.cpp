#include "app/automation.h"

#ifdef ZORU_AUTOMATION

#include "app/controls.h"
#include "app/unt_ATENCAO.h"
#include "app/unt_PRINCIPAL.h"
#include "notify/unt_ALERTA.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>

namespace {

QJsonArray globalRect(const QWidget* w)
{
    const QPoint p = w->mapToGlobal(QPoint(0, 0));
    return QJsonArray{p.x(), p.y(), w->width(), w->height()};
}

QJsonObject state()
{
    QJsonObject s;
    if (TfrmPRINCIPAL* m = frmPRINCIPAL) {
        s[QStringLiteral("mainVisible")] = m->isVisible();
        s[QStringLiteral("mainRect")] = globalRect(m);
        s[QStringLiteral("lb_Pendentes")] = m->lb_Pendentes->text();
        s[QStringLiteral("lb_DataHora")] = m->lb_DataHora->text();
        s[QStringLiteral("lb_PEDIDO")] = m->lb_PEDIDO->text();
        s[QStringLiteral("lb_Nome")] = m->lb_Nome->text();
        s[QStringLiteral("lb_Endereco")] = m->lb_Endereco->text();
        s[QStringLiteral("lb_TOTAL")] = m->lb_TOTAL->text();
        s[QStringLiteral("cb_Filtro")] = m->cb_Filtro->currentText();
        s[QStringLiteral("pedidosCount")] = m->cl_Pedidos->itemCount();
        s[QStringLiteral("pedidosEnabled")] = m->cl_Pedidos->isEnabled();
        s[QStringLiteral("pedidosRect")] = globalRect(m->cl_Pedidos->viewport());
        s[QStringLiteral("pedidosRowHeight")] = m->cl_Pedidos->itemHeight();
        s[QStringLiteral("pedidosSelected")] = m->cl_Pedidos->itemIndex();
        s[QStringLiteral("itensCount")] = m->cl_Itens->itemCount();
        s[QStringLiteral("imprimirRect")] = globalRect(m->SpBTN_Imprimir);
        s[QStringLiteral("faturarRect")] = globalRect(m->SpBTN_Faturar);
        s[QStringLiteral("faturarEnabled")] = m->SpBTN_Faturar->isEnabled();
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
    return s;
}

}  // namespace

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

void startAutomation() {}

#endif
