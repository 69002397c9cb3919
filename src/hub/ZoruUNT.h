#pragma once

#include "hub/hub_state.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Result record of every hub operation; the caller passes it empty.
struct TRetornos {
    QString url;            // full URL of the request, written before it is sent
    QString grant_type;     // never written
    QString scope;          // never written
    QString retorno;        // never written
    QString json_retorno;   // never written
    qint32 cod_retorno = 0; // HTTP status, written only when an answer arrived
};

// The outcome of one order read of TZoru::readOrders: what a getConsultaPedidoID of that order
// would have produced, kept aside instead of in the shared state.
struct OrderRead {
    QString orderId;
    QString url;
    bool production = false;
    qint32 status = 0; // 0 when the read failed
    QString json;      // the body as compact JSON text (empty when it is not JSON)
    QString error;     // the HubError text when the read failed (no answer, status 500 and above)
    bool failed() const { return !error.isEmpty(); }
};

// What came of a commit started with TZoru::startCommitFeed.
struct CommitAnswer {
    qint32 status = 0;    // the hub's status, when an answer below 500 came
    QString error;        // the HubError text otherwise
    bool notSent = false; // no answer, and the request certainly never reached the hub
};

// The hub client. Operations are synchronous for the caller but wait without freezing the window;
// only one runs at a time: one started while another is in flight raises HubError and touches
// nothing. A missing answer and answers of 500 and above (503 of the feed aside) raise HubError.
class TZoru {
public:
    TZoru();
    // Ends the reads of startOrderReads still in flight (see there).
    ~TZoru();
    TZoru(const TZoru&) = delete;
    TZoru& operator=(const TZoru&) = delete;

    void getFeedPedidos(bool Return, TRetornos& ret);
    void getConsultaPedidoID(bool Return, TRetornos& ret);
    void putCommitFeed(bool Return, TRetornos& ret);
    void putCommitRastreio(bool Return, TRetornos& ret);
    void putCommitEntrega(bool Return, TRetornos& ret);
    void putCommitFatura(bool Return, TRetornos& ret);

    // Reads several orders at once (6 requests in flight over HTTP/1.1, up to 32 over HTTP/2) and
    // returns one outcome per id, in the order given. Leaves the shared state alone; the caller
    // applies the outcomes in its own order with applyOrderRead.
    // The whole batch ends within batchDeadlineMs(): reads that have not come by then count as
    // failed, with the hub's silence as their error.
    std::vector<OrderRead> readOrders(bool Return, const QStringList& orderIds);
    // As readOrders without waiting and without the busy guard: `onEnd` gets the outcomes once, on
    // this thread, within the same deadline (never before this returns unless nothing was sent).
    // Leaves the shared state alone, so it may run beside an operation. The client going ends the
    // reads still in flight at once: their requests are cancelled and `onEnd` gets them as failed,
    // inside the destructor, so nothing waits for the deadline or for an event loop that has ended.
    void startOrderReads(bool Return, const QStringList& orderIds,
                         std::function<void(std::vector<OrderRead>)> onEnd);
    // The feed commit of one entry as putCommitFeed sends it, without waiting and without the busy
    // guard or the shared state, so work that runs by itself may commit beside an operation:
    // `onEnd` gets the outcome once, on this thread, within the request's own deadline; or never,
    // when the client goes first (the request is then cancelled).
    void startCommitFeed(bool Return, const QString& zoruId, const QString& orderId,
                         std::function<void(CommitAnswer)> onEnd);
    // 60 s unless a test shortens it.
    static void setBatchDeadlineMs(int ms);
    static int batchDeadlineMs();
    // Leaves in the shared state and in `ret` what getConsultaPedidoID would have left for that
    // order (OrderIdAtual, TokenAtual, JsonRetorno, url, cod_retorno); raises its HubError.
    void applyOrderRead(const OrderRead& orderRead, TRetornos& ret);

    // True while an operation waits for the hub.
    static bool inFlight();

private:
    struct Batches;
    std::unique_ptr<Batches> m_batches;
};

// Raises HubError for an order id made only of dots: in a URL it would name another path.
void refuseDotOrderId(const QString& orderId, const QString& url);

// The single hub client, created with the main window.
extern std::unique_ptr<TZoru> HubClient;

// The bodies the commits send. Ids of plain digits go as JSON numbers, anything else as a JSON
// string; the other values are escaped as JSON string contents.
namespace zorubody {
QString commit(const QString& zoruId, const QString& orderId);
QString rastreio(const QString& codigo, const QString& url, const QString& transportadora,
                 const QString& data);
QString entrega();
QString fatura(const QString& numero, const QString& serie, const QString& chave, const QString& pdf,
               const QString& xml);
} // namespace zorubody
