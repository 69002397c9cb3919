/*
 * Runs one hub request at a time and leaves its outcome in the caller's TRetornos and in shared
 * variables such as JsonRetorno and MensagemCommit. Inputs come from shared state too, so
 * OrderIdAtual and the tracking or invoice values must be set before the call that sends them. An
 * operation takes the turn, builds its URL and goes through get or put, which pick the key and
 * send. Failures leave as exceptions, so the code after them sees only accepted answers.
 */
#include "hub/ZoruUNT.h"

#include "common/busy.h"
#include "common/errors.h"
#include "hub/hub_http.h"
#include "hub/hub_rules.h"

std::unique_ptr<TZoru> HubClient;

namespace {

struct HubOperation {
    // Taken first: when another request holds the turn this throws before the busy guard exists
    // and before the operation writes anything. Destruction runs in reverse, so the busy guard
    // ends before the turn is freed.
    hubhttp::Turn turn;
    BusyGuard busy;
};

} // namespace

void refuseDotOrderId(const QString& orderId, const QString& url)
{
    // Made only of dots, an id is a step in the path ("..": the folder above) for the URL and the
    // server alike, encoded or not; no order has such an id.
    if (!orderId.isEmpty() && orderId.count(QLatin1Char('.')) == orderId.size())
        throw HubError(QStringLiteral("NÚMERO DE PEDIDO INVÁLIDO: \"%1\".\rURL: %2")
                           .arg(orderId, hubhttp::shownUrl(url)));
}

namespace {

// Raises for no answer and for the statuses that count as a failure.
void raiseOnFailure(const hubhttp::Outcome& out, const QString& url, bool accept503)
{
    const QString failure = hubrules::failureText(out, url, accept503);
    if (failure.isEmpty())
        return;
    // Kept apart from the general error because the hub never got this request, so repeating it
    // cannot apply it twice.
    if (!out.answered() && out.notSent)
        throw HubNotSentError(failure, out.cause);
    throw HubError(failure, out.cause);
}

hubhttp::Outcome get(bool Return, const QString& url, TRetornos& ret, const QString* orderId = nullptr)
{
    ret.url = url;
    TokenAtual = hubrules::accessKey(Return);
    // Cleared before the request goes out, so a failed read does not leave the previous answer
    // looking like its own.
    JsonRetorno.clear();
    if (orderId)
        refuseDotOrderId(*orderId, url);
    return hubhttp::send(QByteArrayLiteral("GET"), url, TokenAtual, nullptr);
}

void put(bool Return, const QString& url, const QString& body, const QString& sucesso, TRetornos& ret,
         const QString* orderId = nullptr)
{
    ret.url = url;
    TokenAtual = hubrules::accessKey(Return);
    MensagemCommit.clear();
    JsonRetorno = body;
    if (orderId)
        refuseDotOrderId(*orderId, url);
    const QByteArray utf8 = body.toUtf8();
    const hubhttp::Outcome out = hubhttp::send(QByteArrayLiteral("PUT"), url, TokenAtual, &utf8);
    raiseOnFailure(out, url, false);
    ret.cod_retorno = out.status;
    ConteudoCommit = QString::fromUtf8(out.body);
    // Only 204 counts as success. Another status that got past raiseOnFailure becomes text, so 404
    // gives "ERRO: 404" and even 200 gives "ERRO: 200".
    MensagemCommit = out.status == 204 ? sucesso : QStringLiteral("ERRO: %1").arg(out.status);
}

} // namespace

bool TZoru::inFlight()
{
    return hubhttp::Turn::taken();
}

void TZoru::getFeedPedidos(bool Return, TRetornos& ret)
{
    HubOperation op;
    const QString url = hubrules::feedUrl(Return, LimiteFeed);
    const hubhttp::Outcome out = get(Return, url, ret);
    raiseOnFailure(out, url, true);
    ret.cod_retorno = out.status;
    // Other accepted statuses, 404 for instance, leave JsonRetorno empty as get cleared it;
    // cod_retorno tells them apart.
    if (out.status == 200)
        JsonRetorno = out.json;
    else if (out.status == 403)
        JsonRetorno = QStringLiteral("403");
    else if (out.status == 503)
        JsonRetorno = QStringLiteral("503");
}

void TZoru::getConsultaPedidoID(bool Return, TRetornos& ret)
{
    HubOperation op;
    const QString url = hubrules::orderUrl(Return, OrderIdAtual);
    const hubhttp::Outcome out = get(Return, url, ret, &OrderIdAtual);
    raiseOnFailure(out, url, false);
    ret.cod_retorno = out.status;
    // Stored for whatever status was let through, and empty when the body is not JSON, so callers
    // need cod_retorno to judge it.
    JsonRetorno = out.json;
}

void TZoru::putCommitFeed(bool Return, TRetornos& ret)
{
    HubOperation op;
    // No order id is passed for the dot check, since both ids travel in the body and not in the
    // URL path.
    put(Return, hubrules::feedCommitUrl(Return), zorubody::commit(ZoruIdAtual, OrderIdAtual),
        QStringLiteral("PEDIDO Nº: ") + OrderIdAtual + QStringLiteral(" REMOVIDO DA LISTA COM SUCESSO!!!"),
        ret);
}

void TZoru::putCommitRastreio(bool Return, TRetornos& ret)
{
    HubOperation op;
    put(Return, hubrules::orderUrl(Return, OrderIdAtual, "/tracking"),
        zorubody::rastreio(RastreioCodigo, RastreioUrl, RastreioTransportadora, RastreioDataEnvio),
        QStringLiteral("RASTREIO PEDIDO Nº: ") + OrderIdAtual + QStringLiteral(" INSERIDO COM SUCESSO!"), ret,
        &OrderIdAtual);
}

void TZoru::putCommitEntrega(bool Return, TRetornos& ret)
{
    HubOperation op;
    put(Return, hubrules::orderUrl(Return, OrderIdAtual, "/delivery"), zorubody::entrega(),
        QStringLiteral("ENTREGA DO PEDIDO Nº: ") + OrderIdAtual + QStringLiteral(" INSERIDA COM SUCESSO!"),
        ret, &OrderIdAtual);
}

void TZoru::putCommitFatura(bool Return, TRetornos& ret)
{
    HubOperation op;
    put(Return, hubrules::orderUrl(Return, OrderIdAtual, "/invoice"),
        zorubody::fatura(FaturaNumero, FaturaSerie, FaturaChave, FaturaPdf, FaturaXml),
        QStringLiteral("FATURA PEDIDO Nº: ") + OrderIdAtual + QStringLiteral(" INSERIDA COM SUCESSO!"), ret,
        &OrderIdAtual);
}
