#include "common/busy.h"
#include "common/errors.h"
#include "common/wait.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "hub/hub_rules.h"

// Several order reads at once over the manager's kept-alive connections: the list rebuild with
// the details setting on would otherwise wait for one order after another.

namespace {

// HTTP/1.1 carries one request per connection, and Qt keeps 6 connections per host.
constexpr int kReadsAtOnceHttp1 = 6;
// An HTTP/2 connection carries them all at once; beyond what the server announces, Qt itself holds
// the rest back until a stream is free. Our own cap keeps a long feed from flooding the hub.
constexpr int kReadsAtOnceHttp2 = 32;

} // namespace

std::vector<OrderRead> TZoru::readOrders(bool Return, const QStringList& orderIds)
{
    // The batch is one operation: single operations stay out while it runs.
    hubhttp::Turn turn;
    const QString token = hubrules::accessKey(Return);
    hubhttp::checkToken(token);

    std::vector<OrderRead> result(size_t(orderIds.size()));
    for (qsizetype i = 0; i < orderIds.size(); ++i) {
        OrderRead& r = result[size_t(i)];
        r.orderId = orderIds[i];
        r.production = Return;
        r.url = hubrules::orderUrl(Return, orderIds[i]);
    }
    if (result.empty())
        return result;

    BusyGuard busy;
    // What the last answer from this hub came over sets how many start at once; an answer of this
    // batch over HTTP/2 widens it.
    size_t width = hubhttp::multiplexed(result.front().url) ? kReadsAtOnceHttp2 : kReadsAtOnceHttp1;
    size_t next = 0, finished = 0, inFlight = 0;
    std::function<void()> done;
    std::function<void()> launch;
    // Each finished read starts the next ones, so at most `width` are in flight.
    auto record = [&](size_t i, const hubhttp::Outcome& out) {
        --inFlight;
        if (out.http2)
            width = kReadsAtOnceHttp2;
        OrderRead& r = result[i];
        r.error = hubrules::failureText(out, r.url);
        if (!r.failed()) {
            r.status = out.status;
            r.json = out.json;
        }
        if (++finished == result.size())
            done();
        else
            launch();
    };
    launch = [&] {
        if (next >= result.size() || inFlight >= width)
            return;
        const size_t i = next++;
        ++inFlight;
        try {
            refuseDotOrderId(result[i].orderId, result[i].url);
            hubhttp::start(QByteArrayLiteral("GET"), result[i].url, token, nullptr,
                           [&record, i](const hubhttp::Outcome& out) { record(i, out); });
        } catch (const HubError& e) {
            hubhttp::Outcome failed;
            failed.error = e.text();
            record(i, failed);
        }
        launch();
    };
    waitForSignal([&](const std::function<void()>& finish) {
        done = finish;
        launch();
    });
    return result;
}

void TZoru::applyOrderRead(const OrderRead& orderRead, TRetornos& ret)
{
    hubhttp::Turn turn;
    OrderIdAtual = orderRead.orderId;
    ret.url = orderRead.url;
    TokenAtual = hubrules::accessKey(orderRead.production);
    JsonRetorno.clear();
    if (orderRead.failed())
        throw HubError(orderRead.error);
    ret.cod_retorno = orderRead.status;
    JsonRetorno = orderRead.json;
}
