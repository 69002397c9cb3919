// Hand-off of the selected order to the point of sale.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/clock.h"
#include "common/errors.h"
#include "common/wait.h"
#include "data/own_schema.h"
#include "data/unt_DM.h"
#include "hub/ZoruUNT.h"
#include "orders/status_vocabulary.h"
#include "pos/commit_deadline.h"
#include "pos/handoff.h"
#include "pos/journal.h"
#include "pos/journal_lane.h"
#include "settings/settings.h"
#include "widgets/controls.h"
#include "widgets/edge_line.h"
#include "widgets/unt_ATENCAO.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const char* const kSelecione = "SELECIONE UM PEDIDO PRIMEIRO\r\n PARA SER FATURADO!!!";
const char* const kStatusRecusado =
    "Pedido não pode ser \r\nenviado para o DizivEZO, \r\npois o status atual é:\r\n";
const char* const kSemInternet =
    "É NECESSÁRIO TER UMA\r CONEXÃO COM A INTERNET ATIVA\r E SEM BLOQUEIOS.\rREINICIE O "
    "APLICATIVO \rQUANDO ESTIVER CONECTADO!!!";
const char* const kHubRecusou =
    "SERVIDOR DA ZORU\r NÃO ESTÃ FUNCIOANDO NO MOMENTO\r RENICIE O APLICATIVO.\r E "
    "TENTE FATURAR O PEDIDO \rMAIS TARDE!";
const char* const kDuplicado =
    "O PEDIDO JÁ FOI ENVIADO PARA \r\nO PDV ANTERIORMENTE.\r\nIMPRIMA O CUPOM NO DIZIVEZO";
const char* const kEnviado = "O PEDIDO FOI ENVIADO PARA O PDV\r\n FATURE O PEDIDO NO DIZIVEZO!!!";

QString utf8(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

void TfrmPRINCIPAL::clearAfterHandOff()
{
    cl_Itens->setItemCount(0);
    m_watchLine->showText(QString());
    cl_Pedidos->setItemCount(0);
    ContadorSegundos = 0;
    lb_PEDIDO->resize(1000, lb_PEDIDO->height());
    lb_PEDIDO->clear();
    lb_PEDIDO->repaint();
    for (QLabel* l : {lb_PedidoRealizadoEM, lb_Nome, lb_Endereco, lb_CidadeUFCep, lb_ValorPedido,
                      lb_TaxaEntrega, lb_TaxaAdicional, lb_Desconto, lb_Troco, lb_TOTAL})
        l->clear();
}

void TfrmPRINCIPAL::SpBTN_FaturarClick()
{
    // The whole hand-off is one operation: nothing else that waits starts inside its waits. Its total
    // deadline runs from the click.
    BusyGuard busy;
    const QDeadlineTimer deadline(pos::kHandOffDeadlineMs);
    SpBTN_Faturar->setEnabled(false);
    Tdm_Velcarion_Zoru& dm = *dm_Velcarion_Zoru;

    // Everything the hand-off needs is taken now, before its first wait: a refresh, a load or a
    // filter change must not be able to put another order under it.
    const std::optional<orders::ListedOrder> order = orderForHandOff();
    if (!order)
        return;
    const QString zoruId = order->zoruId;
    const QString orderId = order->orderId;
    const QString status = order->statusText;
    // A date or amount that cannot be read ends the hand-off before anything is touched.
    const pos::PosOrder posOrder = pos::buildPosOrder(
        dm.FDMemTableJson_Detalhes_Pedido, dm.FDMemTableJson_Itens, orderId, status, zclock::now());
    const bool production = ModoProducao != 0;
    if (!isInternetOk()) {
        showAttention(utf8(kSemInternet));
        return;
    }

    sendToPos(zoruId, orderId, posOrder, production, deadline);
}

std::optional<orders::ListedOrder> TfrmPRINCIPAL::orderForHandOff()
{
    const auto refuse = [this](const QString& why) {
        showAttention(why);
        SpBTN_Faturar->setEnabled(true);
        return std::nullopt;
    };
    // Without a selected row there is no telling which feed entry to commit.
    const std::optional<orders::ListedOrder> order = selectedOrder();
    if (cl_Itens->itemCount() == 0 || !order)
        return refuse(utf8(kSelecione));
    // A refresh may have put another order on the selected row since the panel was loaded: the
    // feed entry committed and the rows written must be those of one and the same order.
    if (order->orderId != loadedOrderId)
        return refuse(utf8(kSelecione));
    // An entry the hub gave no id cannot be committed: refused before anything is touched.
    if (order->zoruId.trimmed().isEmpty())
        return refuse(pos::missingFeedIdText(order->orderId));
    if (order->statusText == QLatin1String("Cancelado")) {
        setStayOnTop(this, false);
        return refuse(utf8(kStatusRecusado) + order->statusText);
    }
    return order;
}

void TfrmPRINCIPAL::sendToPos(const QString& zoruId, const QString& orderId, const pos::PosOrder& posOrder,
                              bool production, const QDeadlineTimer& deadline)
{
    Tdm_Velcarion_Zoru& dm = *dm_Velcarion_Zoru;
    pos::Journal journal;
    pos::JournalEntry entry = pos::Journal::newEntry(zoruId, posOrder);
    // A round of the journal under way (kept orders going to the point of sale by themselves)
    // finishes first: the two never work on the journal at once. Only this wait holds the click.
    const pos::JournalTurn turn =
        pos::JournalTurn::takeWaiting(std::min(deadline, QDeadlineTimer(pos::kJournalTurnWaitMs)));
    if (!turn.held()) {
        showAttention(pos::roundUnderWayText(orderId));
        SpBTN_Faturar->setEnabled(true);
        return;
    }
    // The database first: one that cannot be opened stops the hand-off with the order still on
    // the feed (IniConn has told the operator).
    dm.IniConn();
    if (!dm.ConexaoBanco->connected())
        return;
    pos::PosWriter writer(*dm.ConexaoBanco, ConfigEstacao);
    pos::HandOffResult r;
    try {
        r = pos::handOffToPos(
            writer, journal, entry,
            pos::commitBefore(pos::hubCommit(production), deadline, pos::kHandOffDeadlineMs));
    } catch (const ConversionError& e) {
        // The journal could not be written: the hub was not asked, nothing was written.
        showAttention(e.text() + QStringLiteral("\rO PEDIDO NÃO FOI ENVIADO E CONTINUA NA LISTA DA ZORU!!!"));
        return;
    }
    // A database that would not take the program's tables: told once, the hand-off went on without.
    const QString schemaNotice = ownschema::takeNotice();
    if (!schemaNotice.isEmpty())
        showAttention(schemaNotice);
    tellHandOffOutcome(r, orderId);
}

void TfrmPRINCIPAL::tellHandOffOutcome(const pos::HandOffResult& r, const QString& orderId)
{
    switch (r.outcome) {
    case pos::HandOffOutcome::HubRefused:
        showAttention(utf8(kHubRecusou));
        return;
    case pos::HandOffOutcome::NotSent:
        // Nothing reached the hub: the error's own text, as any failed hub operation.
        throw HubError(r.error);
    case pos::HandOffOutcome::OtherWorkstation:
        showAttention(QStringLiteral("O PEDIDO Nº %1 ESTÁ SENDO ENVIADO PARA O PDV\rPOR OUTRA ESTAÇÃO NESTE "
                                     "MOMENTO.\rAGUARDE E CONFIRA A LISTA!!!")
                          .arg(orderId));
        SpBTN_Faturar->setEnabled(true);
        return;
    case pos::HandOffOutcome::Kept:
        // Safe in the journal and written on its own later, so other hand-offs may go on.
        SpBTN_Faturar->setEnabled(true);
        showAttention(
            QStringLiteral("O PEDIDO Nº %1 PODE TER SAÍDO DA LISTA DA ZORU,\rMAS AINDA NÃO FOI "
                           "GRAVADO NO PDV:\r%2\rELE FICOU GUARDADO NESTA ESTAÇÃO E SERÁ\rGRAVADO NO "
                           "PDV AUTOMATICAMENTE!!!")
                .arg(orderId, r.error));
        return;
    case pos::HandOffOutcome::AlreadyKept:
    case pos::HandOffOutcome::LeftOnFeed:
        // Its earlier hand-off is still in the journal; nothing was sent now.
        SpBTN_Faturar->setEnabled(true);
        showAttention(
            QStringLiteral("O PEDIDO Nº %1 JÁ ESTÁ GUARDADO\rNESTA ESTAÇÃO, DE UM ENVIO ANTERIOR:\r%2\r"
                           "NADA FOI ENVIADO AGORA.\rELE SERÁ RESOLVIDO NA PRÓXIMA\r"
                           "ATUALIZAÇÃO DA LISTA!!!")
                .arg(orderId, r.error));
        return;
    case pos::HandOffOutcome::Duplicate:
    case pos::HandOffOutcome::AlreadyWritten:
        clearAfterHandOff();
        letWindowPaint();
        refreshAfterHandOff(utf8(kDuplicado));
        return;
    case pos::HandOffOutcome::Sent:
        break;
    }

    {
        // The first entry ("Pendentes"), without the change handling.
        const QSignalBlocker block(cb_Filtro);
        cb_Filtro->setCurrentIndex(0);
    }
    clearAfterHandOff();
    refreshAfterHandOff(utf8(kEnviado));
}

void TfrmPRINCIPAL::refreshAfterHandOff(const QString& result)
{
    // The operator learns what became of the order even when the list cannot be read right after.
    try {
        ListaPedidos();
    } catch (...) {
        showAttention(result);
        SpBTN_Faturar->setEnabled(true);
        throw;
    }
    showAttention(result);
    SpBTN_Faturar->setEnabled(true);
}
