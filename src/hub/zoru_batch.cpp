#include "common/busy.h"
#include "common/errors.h"
#include "common/wait.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "hub/hub_rules.h"

// Several order reads at once over the manager's kept-alive connections: the list rebuild with
// the details setting on would otherwise wait for one order after another.

std::vector<LeituraPedido> TZoru::lerPedidos(bool Return, const QStringList& orderIds, int paralelos)
{
    // The batch is one operation: single operations stay out while it runs.
    hubhttp::Turn turn;
    const QString token = hubrules::accessKey(Return);
    hubhttp::checkToken(token);

    std::vector<LeituraPedido> result(size_t(orderIds.size()));
    for (qsizetype i = 0; i < orderIds.size(); ++i) {
        LeituraPedido& r = result[size_t(i)];
        r.orderId = orderIds[i];
        r.producao = Return;
        r.url = hubrules::orderUrl(Return, orderIds[i]);
    }
    if (result.empty())
        return result;

    BusyGuard ocupado;
    size_t next = 0, finished = 0;
    std::function<void()> done;
    std::function<void()> launch;
    // Each finished read starts the next one, so at most `paralelos` are in flight.
    auto record = [&](size_t i, const hubhttp::Outcome& out) {
        LeituraPedido& r = result[i];
        r.erro = hubrules::failureText(out, r.url);
        if (!r.falhou()) {
            r.status = out.status;
            r.json = out.json;
        }
        if (++finished == result.size())
            done();
        else if (next < result.size())
            launch();
    };
    launch = [&] {
        const size_t i = next++;
        try {
            refuseDotOrderId(result[i].orderId, result[i].url);
            hubhttp::start(QByteArrayLiteral("GET"), result[i].url, token, nullptr,
                           [&record, i](const hubhttp::Outcome& out) { record(i, out); });
        } catch (const HubError& e) {
            hubhttp::Outcome failed;
            failed.error = e.text();
            record(i, failed);
        }
    };
    waitForSignal([&](const std::function<void()>& finish) {
        done = finish;
        for (int k = 0; k < std::max(1, paralelos) && next < result.size(); ++k)
            launch();
    });
    return result;
}

void TZoru::aplicarLeitura(const LeituraPedido& leitura, TRetornos& ret)
{
    hubhttp::Turn turn;
    OrderIdAtual = leitura.orderId;
    ret.url = leitura.url;
    TokenAtual = hubrules::accessKey(leitura.producao);
    JsonRetorno.clear();
    if (leitura.falhou())
        throw HubError(leitura.erro);
    ret.cod_retorno = leitura.status;
    JsonRetorno = leitura.json;
}
