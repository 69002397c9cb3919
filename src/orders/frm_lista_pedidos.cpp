// The order list rebuild from the hub's feed.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/clock.h"
#include "common/errors.h"
#include "common/text.h"
#include "common/wait.h"
#include "data/unt_DM.h"
#include "hub/RootUnit.h"
#include "hub/ZoruUNT.h"
#include "orders/feed.h"
#include "settings/settings.h"
#include "widgets/controls.h"
#include "widgets/unt_ATENCAO.h"

#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTime>
#include <QTimer>

namespace {

constexpr int kRed = 255;
constexpr int kGreen = 7003136;

void setCaption(QLabel* l, const QString& text)
{
    l->setText(text);
    l->adjustSize();
}

QString lastUpdateText()
{
    return QStringLiteral("Última atualização as: ") + timeText(zclock::timeNow());
}

} // namespace

void TfrmPRINCIPAL::ListaPedidos()
{
    BusyGuard busy;
    // However a refresh ends without a list (a return below or a feed that cannot be read), the
    // tray says so.
    auto noList = qScopeGuard([this] { showHubDownOnTray(); });
    try {
        PedidoAtual = std::make_unique<TRootDTO>();
    } catch (...) {
    }
    LimiteFeed = ConfigOrderList;
    try {
        TRetornos ret;
        if (!HubClient)
            throw HubError(QStringLiteral("Servidor Zoru Offline no momento."));
        HubClient->getFeedPedidos(ModoProducao != 0, ret);
    } catch (const std::exception&) {
        setCaption(lb_PedidoRealizadoEM, QStringLiteral("Servidor Zoru Offline no momento."));
        setCaption(lb_UltimaAtualizacao, lastUpdateText());
        circle_StatusApi->setBrushColor(winColor(kRed));
        ++ContadorSegundos;
        return;
    }
    RetornoFeed = JsonRetorno;
    if (RetornoFeed == QLatin1String("403")) {
        showAttention(
            QStringLiteral("PARAMETROS INCORRETOS \rCHAVE DA API INVÁVLIDA,\r POR FAVOR VERIFIQUE\r NAS "
                           "CONFIGURAÇÕES!!!"));
        ++ContadorSegundos;
        return;
    }
    if (RetornoFeed == QLatin1String("503")) {
        showAttention(
            QStringLiteral("SERVIDOR ZORU MOMENTANAMENTE\r FORA, VERIFIQUE OS PARAMETROS\r FECHE E ABRA "
                           "NOVAMENTE\r MAIS TARDE!!!"));
        ++ContadorSegundos;
        return;
    }

    setCaption(lb_UltimaAtualizacao, lastUpdateText());
    circle_StatusApi->setBrushColor(winColor(kGreen));
    lb_UltimaAtualizacao->update();
    panel_TOP_RIGHT->update();
    letWindowPaint();
    setCaption(lb_Pendentes, QStringLiteral("Aguarde novos pedidos..."));
    letWindowPaint();
    // Another status, or a body that is not JSON: the hub is up but sent no list.
    if (RetornoFeed.isEmpty() || !dm_Velcarion_Zoru)
        return;

    MemTable& list = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    orders::rebuildOrderList(RetornoFeed, ConfigDetails != QLatin1String("0"), ModoProducao != 0,
                             cb_Filtro->currentText(), list, dm_Velcarion_Zoru->FDMemTable_ItensCancelados);
    cl_Pedidos->setItemCount(list.recordCount());
    cl_Pedidos->viewport()->update(); // the same count may now show other orders
    setCaption(lb_Pendentes, QStringLiteral("Quantidade na Lista: %1").arg(list.recordCount()));
    noList.dismiss();
    showWaitingOnTray();
    printNewOrders();
    if (!Timer->isActive())
        Timer->start();
}
