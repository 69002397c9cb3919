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
#include "widgets/palette.h"
#include "widgets/unt_ATENCAO.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTime>
#include <QTimer>
#include <memory>

namespace {

using palette::kGreen;
using palette::kRed;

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

void TfrmPRINCIPAL::announceRefresh(orders::RefreshReport report)
{
    report.at = zclock::now();
    m_lastRefresh = std::move(report);
    if (m_lastRefresh.gotList())
        emit listRefreshed(m_lastRefresh);
    else
        emit refreshFailed(m_lastRefresh);
}

void TfrmPRINCIPAL::ListaPedidos()
{
    using Outcome = orders::RefreshReport::Outcome;
    BusyGuard busy;
    // However a refresh ends without a list (a return below or a feed that cannot be read), it
    // says so; `failed` is what it says.
    orders::RefreshReport failed;
    failed.pageSize = ConfigOrderList.toInt();
    auto noList = qScopeGuard([this, &failed] { announceRefresh(std::move(failed)); });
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
    } catch (const std::exception& e) {
        const auto* hubError = dynamic_cast<const HubError*>(&e);
        failed.cause = hubError ? hubError->cause() : QString();
        setCaption(lb_PedidoRealizadoEM, QStringLiteral("Servidor Zoru Offline no momento."));
        setCaption(lb_UltimaAtualizacao, lastUpdateText());
        circle_StatusApi->setBrushColor(winColor(kRed));
        ++ContadorSegundos;
        failed.outcome = Outcome::NoAnswer;
        failed.failure = QStringLiteral("Servidor Zoru Offline no momento.");
        return;
    }
    RetornoFeed = JsonRetorno;
    if (RetornoFeed == QLatin1String("403")) {
        failed.outcome = Outcome::KeyRefused;
        failed.failure =
            QStringLiteral("PARAMETROS INCORRETOS \rCHAVE DA API INVÁVLIDA,\r POR FAVOR VERIFIQUE\r NAS "
                           "CONFIGURAÇÕES!!!");
        // Said once while it stays unread, however many refreshes meet the same refusal.
        showAttention(failed.failure, TfrmATENCAO::Repeat::NotWhileOpen);
        ++ContadorSegundos;
        return;
    }
    if (RetornoFeed == QLatin1String("503")) {
        failed.outcome = Outcome::Unavailable;
        failed.failure =
            QStringLiteral("SERVIDOR ZORU MOMENTANAMENTE\r FORA, VERIFIQUE OS PARAMETROS\r FECHE E ABRA "
                           "NOVAMENTE\r MAIS TARDE!!!");
        showAttention(failed.failure, TfrmATENCAO::Repeat::NotWhileOpen);
        ++ContadorSegundos;
        return;
    }

    setCaption(lb_UltimaAtualizacao, lastUpdateText());
    circle_StatusApi->setBrushColor(winColor(kGreen));
    lb_UltimaAtualizacao->update();
    panel_TOP_RIGHT->update();
    letWindowPaint();
    setStatusLine(QStringLiteral("Aguarde novos pedidos..."));
    letWindowPaint();
    // Another status, or a body that is not JSON: the hub is up but sent no list.
    failed.outcome = Outcome::NoList;
    failed.failure = QString::fromUtf8(orders::kNoListStatus);
    if (RetornoFeed.isEmpty() || !dm_Velcarion_Zoru)
        return;

    MemTable& list = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    orders::RefreshReport listed;
    listed.outcome = Outcome::Listed;
    listed.pageSize = failed.pageSize;
    failed.outcome = Outcome::Unreadable;
    const bool details = ConfigDetails != QLatin1String("0");
    const bool production = ModoProducao != 0;
    if (details)
        m_documents.setMaxAgeMinutes(ConfigDetalhesMaxIdade.toInt());
    else
        m_documents.clear(); // nothing to show them in: the memory goes back
    // From here the rows are this rebuild's: reads still under way for older ones are dropped.
    const quint64 generation = ++m_listGeneration;
    m_listDetailsReading = false;
    // With details on, the rows list the feed at once with the kept documents; the orders still to
    // read are read after the rebuild, without holding the operator, and their rows fill in then.
    QStringList toRead;
    try {
        if (details)
            listed.feed = orders::rebuildOrderListFromKept(
                RetornoFeed, production, cb_Filtro->currentText(), list,
                dm_Velcarion_Zoru->FDMemTable_ItensCancelados, &m_listMoments, m_documents, toRead);
        else
            listed.feed =
                orders::rebuildOrderList(RetornoFeed, false, production, cb_Filtro->currentText(), list,
                                         dm_Velcarion_Zoru->FDMemTable_ItensCancelados, &m_listMoments);
    } catch (const std::exception& e) {
        failed.failure = QString::fromUtf8(e.what());
        throw;
    }
    if (!toRead.isEmpty())
        readListDetails(generation, toRead, production);
    noList.dismiss();
    m_waitClock.listed(m_listMoments);
    cl_Pedidos->setItemCount(list.recordCount());
    cl_Pedidos->viewport()->update(); // the same count may now show other orders
    setStatusLine(QStringLiteral("Quantidade na Lista: %1").arg(list.recordCount()));
    listed.pending = orders::pendingRows(list, listed.feed);
    announceRefresh(std::move(listed));
    if (!Timer->isActive())
        Timer->start();
}

void TfrmPRINCIPAL::readListDetails(quint64 generation, const QStringList& orderIds, bool production)
{
    m_listDetailsReading = true;
    QPointer<TfrmPRINCIPAL> self(this);
    auto allFailed = [orderIds] {
        std::vector<orders::ParsedRead> reads;
        for (const QString& id : orderIds) {
            orders::ParsedRead failed;
            failed.orderId = id;
            reads.push_back(std::move(failed));
        }
        return reads;
    };
    auto readsEnded = [self, generation](std::vector<OrderRead> reads) {
        if (!self || self->m_listGeneration != generation)
            return; // a newer rebuild has its own rows and reads
        // Parsed away from the window's thread, then back to it through the application object,
        // which outlives the window.
        QThreadPool::globalInstance()->start([self, generation, reads = std::move(reads)] {
            auto parsed = std::make_shared<std::vector<orders::ParsedRead>>(orders::parseOrderReads(reads));
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [self, generation, parsed] {
                    if (self)
                        self->listDetailsRead(generation, *parsed);
                });
        });
    };
    try {
        if (!HubClient)
            throw HubError(QStringLiteral("CLIENTE DA ZORU NÃO CRIADO!!!"));
        // Within the batch's own deadline; they touch no shared hub state, so the operator's own
        // operations run beside them.
        HubClient->startOrderReads(production, orderIds, std::move(readsEnded));
    } catch (const ZoruError&) {
        listDetailsRead(generation, allFailed());
    }
}

void TfrmPRINCIPAL::listDetailsRead(quint64 generation, const std::vector<orders::ParsedRead>& reads)
{
    // Checked again: a rebuild may have begun while they were parsed.
    if (generation != m_listGeneration || !dm_Velcarion_Zoru)
        return;
    m_listDetailsReading = false;
    // Only the details columns of these orders' rows change: the count, the order of the rows and
    // the selection stay.
    orders::fillInOrderReads(reads, m_documents, dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos);
    cl_Pedidos->viewport()->update();
}
