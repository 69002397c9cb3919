/*
 * Runs TZoru against the simulated hub and compares three things: the request that arrived, the
 * TRetornos filled in, and the shared strings. An operation takes its input from globals such as
 * OrderIdAtual and LimiteFeed and leaves its answer in JsonRetorno or, for a PUT, in
 * MensagemCommit and ConteudoCommit, so the globals must be set before the call and read before
 * the next one. readOrders stands apart: it returns its answers, and applyOrderRead later copies
 * one into the shared strings. Failures arrive as HubError, with cod_retorno still 0.
 */
#include "common/errors.h"
#include "hub/ZoruUNT.h"
#include "hub/json_text.h"
#include "support/test_hub.h"

#include <gtest/gtest.h>

namespace {

using Op = void (TZoru::*)(bool, TRetornos&);

// The strings are global and keep their values from one operation and one test to the next.
// Without this reset a leftover value could pass for one the operation wrote; a new shared string
// belongs in this list too.
void clearHubState()
{
    for (QString* s : {&JsonRetorno, &ZoruIdAtual, &OrderIdAtual, &LimiteFeed, &TokenAtual, &MensagemCommit,
                       &ConteudoCommit, &FaturaNumero, &FaturaSerie, &FaturaChave, &FaturaPdf, &FaturaXml,
                       &RastreioCodigo, &RastreioUrl, &RastreioTransportadora, &RastreioDataEnvio})
        s->clear();
}

} // namespace

// Paths, bodies and what each operation leaves behind, against the local hub.
TEST(HubClient, UrlsAndBodiesAsSent)
{
    TestHub hub;
    TZoru zoru;
    const QString base = hub.baseUrl();
    // Each row is one call. An empty orderId still gives a request, which the hub answers with
    // 404. A null body skips the comparison with a fixed text, while the check against JsonRetorno
    // still applies.
    const struct {
        const char* name;
        Op op;
        const char* orderId;
        const char* target;
        const char* body;
        int status;
    } cases[] = {
        {"feed", &TZoru::getFeedPedidos, "", "/v2/orders/feed?limit=20", "", 200},
        {"order", &TZoru::getConsultaPedidoID, "5531", "/v2/orders/5531", "", 200},
        {"order without id", &TZoru::getConsultaPedidoID, "", "/v2/orders/", "", 404},
        {"commit", &TZoru::putCommitFeed, "5531", "/v2/orders/feed/commit",
         "[ {\"id\": 8812, \"order_id\": 5531} ]", 204},
        {"tracking", &TZoru::putCommitRastreio, "5531", "/v2/orders/5531/tracking",
         "{ \"track_code\"    : \"BR1\",  \"tracking_url\"  : \"https://r.example/BR1\",  \"carrier\"       "
         ": "
         "\"Correios\",  \"dispatch_date\" : \"2024-03-05\"  }",
         204},
        {"tracking without id", &TZoru::putCommitRastreio, "", "/v2/orders//tracking", nullptr, 404},
        {"delivery", &TZoru::putCommitEntrega, "5532", "/v2/orders/5532/delivery",
         "{\"delivery_date\":\"2022-10-11 12:33:00\"}", 204},
        {"invoice", &TZoru::putCommitFatura, "5533", "/v2/orders/5533/invoice",
         "{  \"number\": \"1001\", \"serie\":\t \"1\" , \"key\":\t   \"3524\"\t, \"pdf\":\t   \"p.pdf\" , "
         "\"xml\":\t   \"x.xml\"  }",
         204},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearHubState();
        // Emptied for each row, so that the count of 1 below proves the operation sent a single
        // request.
        hub.sim().clearLog();
        LimiteFeed = QStringLiteral("20");
        ZoruIdAtual = QStringLiteral("8812");
        OrderIdAtual = QString::fromUtf8(c.orderId);
        RastreioCodigo = "BR1", RastreioUrl = "https://r.example/BR1", RastreioTransportadora = "Correios";
        RastreioDataEnvio = "2024-03-05";
        FaturaNumero = "1001", FaturaSerie = "1", FaturaChave = "3524", FaturaPdf = "p.pdf",
        FaturaXml = "x.xml";
        TRetornos ret;
        (zoru.*c.op)(false, ret);
        // The first 11 characters, /v2/orders/, are already part of baseUrl, so mid(11) leaves
        // 5531 of /v2/orders/5531 to append.
        EXPECT_EQ(ret.url, base + QString::fromUtf8(c.target).mid(11));
        EXPECT_EQ(ret.cod_retorno, c.status);
        // With false as the first argument the operation uses ChaveHomologacao and leaves it in
        // TokenAtual.
        EXPECT_EQ(TokenAtual, ChaveHomologacao);
        const auto reqs = hub.sim().requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].target, c.target);
        EXPECT_TRUE(reqs[0].tokenOk);
        if (reqs[0].method == "PUT") {
            if (c.body) {
                EXPECT_EQ(reqs[0].body, c.body);
            }
            EXPECT_EQ(JsonRetorno.toStdString(), reqs[0].body); // a PUT leaves the body it sent
        }
        EXPECT_TRUE(ret.grant_type.isEmpty() && ret.scope.isEmpty() && ret.retorno.isEmpty() &&
                    ret.json_retorno.isEmpty());
    }
}

TEST(HubClient, AnswersLeftInTheSharedState)
{
    zorusim::Options fixedDates; // the feed is compared with the files' dates
    fixedDates.fixedDates = true;
    TestHub hub(false, fixedDates);
    TZoru zoru;
    clearHubState();
    LimiteFeed = QStringLiteral("2");
    TRetornos feed;
    zoru.getFeedPedidos(true, feed);
    // A limit of 2 gives two entries, left as compact text without line breaks or spaces between
    // the parts.
    EXPECT_EQ(JsonRetorno,
              QStringLiteral("[{\"date\":\"2024-03-05T08:17:00.000Z\",\"id\":8812,\"order_id\":5531,"
                             "\"status\":\"CREATED\"},{\"date\":\"2024-03-05T08:34:00.000Z\",\"id\":"
                             "8813,\"order_id\":5532,\"status\":\"CREATING\"}]"));

    OrderIdAtual = QStringLiteral("5531");
    TRetornos order;
    zoru.getConsultaPedidoID(true, order);
    EXPECT_TRUE(JsonRetorno.startsWith(QStringLiteral("{\"channel_out\":{\"name\":")));
    EXPECT_FALSE(JsonRetorno.contains(QLatin1Char('\n')));
    // The accented name shows that the answer's bytes are decoded as UTF-8; read as Latin-1, each
    // accented letter would turn into two characters.
    EXPECT_TRUE(JsonRetorno.contains(QStringLiteral("José Antônio Gonçalves")));

    // The commit needs both ids: ZoruIdAtual names the feed entry and OrderIdAtual the order,
    // which also appears in the message. The marker in ConteudoCommit shows that an answer without
    // a body clears the old text.
    ZoruIdAtual = QStringLiteral("8812");
    ConteudoCommit = QStringLiteral("antes");
    TRetornos commit;
    zoru.putCommitFeed(true, commit);
    EXPECT_EQ(commit.cod_retorno, 204);
    EXPECT_EQ(MensagemCommit, QStringLiteral("PEDIDO Nº: 5531 REMOVIDO DA LISTA COM SUCESSO!!!"));
    EXPECT_TRUE(ConteudoCommit.isEmpty());
    EXPECT_EQ(hub.sim().feedSize(), 32u);

    // An order id that is not an id stays inside its path segment.
    OrderIdAtual = QStringLiteral("5531/../feed?limit=1");
    TRetornos odd;
    zoru.getConsultaPedidoID(true, odd);
    EXPECT_EQ(odd.cod_retorno, 404);
    // The slash becomes %2F, the question mark %3F and the equals sign %3D. Unescaped, the same
    // text would add path segments and a query.
    EXPECT_EQ(hub.sim().requests().back().target, "/v2/orders/5531%2F..%2Ffeed%3Flimit%3D1");
}

// Each status per operation: 500 and above raise (503 of the feed aside), the rest are answers.
TEST(HubClient, StatusesPerOperation)
{
    TestHub hub;
    TZoru zoru;
    const QString errorBody = QStringLiteral("{\"status\":%1,\"error\":\"status forçado pelo simulador\"}");
    for (const int status : {200, 204, 401, 403, 404, 500, 503}) {
        SCOPED_TRACE(status);
        // The forced statuses replace the hub's usual answers, so the loop tests how the client
        // reads a status and not the hub's own rules.
        hub.sim().setFeedStatus(status);
        hub.sim().setOrderStatus(status);
        hub.sim().setPutStatus(status);
        // 204 means no content, so its expected body is empty.
        const QString body = status == 204 ? QString() : errorBody.arg(status);

        clearHubState();
        LimiteFeed = QStringLiteral("5");
        TRetornos feed;
        // On the feed 503 is an answer and not an error, so 500 is the one status of this list
        // that raises.
        if (status == 500) {
            EXPECT_THROW(zoru.getFeedPedidos(false, feed), HubError);
            EXPECT_EQ(feed.cod_retorno, 0);
        } else {
            zoru.getFeedPedidos(false, feed);
            EXPECT_EQ(feed.cod_retorno, status);
            // For the feed, JsonRetorno doubles as a signal: 200 leaves the body, 403 and 503
            // leave the number as text, and 204, 401 and 404 leave it empty.
            const QString expected = status == 200   ? body
                                     : status == 403 ? QStringLiteral("403")
                                     : status == 503 ? QStringLiteral("503")
                                                     : QString();
            EXPECT_EQ(JsonRetorno, expected);
        }

        OrderIdAtual = QStringLiteral("5531");
        TRetornos order;
        // Unlike the feed, an order read raises on 503 too. Below 500 the body is kept whatever
        // the status, so a 404 leaves the hub's error JSON in JsonRetorno, and cod_retorno has to
        // be checked before that text is taken for an order.
        if (status >= 500) {
            EXPECT_THROW(zoru.getConsultaPedidoID(false, order), HubError);
            EXPECT_EQ(order.cod_retorno, 0);
            EXPECT_TRUE(JsonRetorno.isEmpty());
        } else {
            zoru.getConsultaPedidoID(false, order);
            EXPECT_EQ(order.cod_retorno, status);
            EXPECT_EQ(JsonRetorno, body);
        }

        for (Op put : {&TZoru::putCommitFeed, &TZoru::putCommitRastreio, &TZoru::putCommitEntrega,
                       &TZoru::putCommitFatura}) {
            // A marker set anew for each PUT: after an error it must still be there, and after an
            // answer the answer must have replaced it.
            ConteudoCommit = QStringLiteral("antes");
            TRetornos ret;
            if (status >= 500) {
                try {
                    (zoru.*put)(false, ret);
                    // Reached only when nothing was thrown. The try block stands in for
                    // EXPECT_THROW because the error's text is checked as well.
                    ADD_FAILURE() << "no error";
                } catch (const HubError& e) {
                    EXPECT_TRUE(e.text().contains(QStringLiteral("STATUS %1").arg(status))) << e.what();
                    EXPECT_TRUE(e.text().contains(ret.url)) << e.what();
                }
                EXPECT_EQ(ret.cod_retorno, 0);
                EXPECT_TRUE(MensagemCommit.isEmpty());
                EXPECT_EQ(ConteudoCommit, QStringLiteral("antes"));
            } else {
                (zoru.*put)(false, ret);
                EXPECT_EQ(ret.cod_retorno, status);
                QByteArray received;
                jsontext::compact(ConteudoCommit.toStdString(), received);
                EXPECT_EQ(QString::fromUtf8(received), body); // the raw answer
                // 204 is the one status that counts as success for a PUT: even a 200 gives the
                // message ERRO: 200. The ending of the success message differs between operations.
                if (status == 204)
                    EXPECT_TRUE(MensagemCommit.endsWith(QStringLiteral("SUCESSO!!!")) ||
                                MensagemCommit.endsWith(QStringLiteral("SUCESSO!")));
                else
                    EXPECT_EQ(MensagemCommit, QStringLiteral("ERRO: %1").arg(status));
            }
        }
    }
}

// The concurrent reads give what one read after another would have given, and leave the shared
// state alone until applied.
TEST(HubClient, ConcurrentOrderReadsMatchSequentialReads)
{
    TestHub hub;
    TZoru zoru;
    // With a delay on the answers, the requests of the batch have time to overlap.
    hub.sim().setLatencyMs(30);
    // 999 and the empty id have no order behind them and give 404. failed() must stay false for
    // them too, because a 404 is still an answer from the hub.
    const QStringList ids{"5531", "5532", "999", "5533", "5534", "5535", "5536", "5537", "5538", ""};
    clearHubState();
    JsonRetorno = QStringLiteral("feed ainda não lido");
    const std::vector<OrderRead> batch = zoru.readOrders(false, ids);
    EXPECT_EQ(JsonRetorno, QStringLiteral("feed ainda não lido"));
    EXPECT_TRUE(OrderIdAtual.isEmpty());
    // One result per id, in the order of ids and not of arrival; the loop relies on this when it
    // pairs them by index.
    ASSERT_EQ(batch.size(), size_t(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i].toStdString());
        OrderIdAtual = ids[i];
        TRetornos seq;
        zoru.getConsultaPedidoID(false, seq);
        // Copied now, because clearHubState empties JsonRetorno before the batch result is
        // applied.
        const QString sequential = JsonRetorno;
        EXPECT_FALSE(batch[size_t(i)].failed());
        EXPECT_EQ(batch[size_t(i)].status, seq.cod_retorno);
        EXPECT_EQ(batch[size_t(i)].json, sequential);

        clearHubState();
        TRetornos applied;
        zoru.applyOrderRead(batch[size_t(i)], applied);
        EXPECT_EQ(OrderIdAtual, ids[i]);
        EXPECT_EQ(JsonRetorno, sequential);
        EXPECT_EQ(applied.url, seq.url);
        EXPECT_EQ(applied.cod_retorno, seq.cod_retorno);
        EXPECT_EQ(TokenAtual, ChaveHomologacao);
    }

    hub.sim().setOrderStatus(500);
    // A failed read does not throw out of readOrders. The failure stays in its OrderRead and is
    // raised when applyOrderRead is called on it.
    const auto failed = zoru.readOrders(false, {QStringLiteral("5531")});
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].failed());
    TRetornos ret;
    EXPECT_THROW(zoru.applyOrderRead(failed[0], ret), HubError);
    EXPECT_EQ(ret.cod_retorno, 0);
    EXPECT_TRUE(zoru.readOrders(false, {}).empty());
}

// An order id made only of dots would name another path ("..": the folder above): refused before
// anything is sent, alone and in a batch. Dots within an id are plain characters.
TEST(HubClient, AnOrderIdOfDotsIsRefusedBeforeSending)
{
    TestHub hub;
    TZoru zoru;
    for (const char* id : {"..", ".", "..."}) {
        SCOPED_TRACE(id);
        hub.sim().clearLog();
        OrderIdAtual = QString::fromLatin1(id);
        JsonRetorno = QStringLiteral("velho");
        TRetornos ret;
        EXPECT_THROW(zoru.getConsultaPedidoID(false, ret), HubError);
        EXPECT_EQ(ret.cod_retorno, 0);
        EXPECT_TRUE(JsonRetorno.isEmpty());
        // putCommitFeed is not among these: its path, /v2/orders/feed/commit, holds no order id.
        for (Op put : {&TZoru::putCommitRastreio, &TZoru::putCommitEntrega, &TZoru::putCommitFatura}) {
            TRetornos r;
            EXPECT_THROW((zoru.*put)(false, r), HubError);
        }
        // The refused id fails alone, and 5531 in the same batch is still read. That read is the
        // single request in the log, which proves that the lone read and the three PUTs above sent
        // nothing.
        const auto batch = zoru.readOrders(false, {QString::fromLatin1(id), QStringLiteral("5531")});
        EXPECT_TRUE(batch[0].failed());
        EXPECT_EQ(batch[1].status, 200);
        const auto reqs = hub.sim().requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].target, "/v2/orders/5531");
    }
    OrderIdAtual = QStringLiteral("5531..2");
    TRetornos dotted;
    zoru.getConsultaPedidoID(false, dotted);
    EXPECT_EQ(dotted.cod_retorno, 404);
    EXPECT_EQ(hub.sim().requests().back().target, "/v2/orders/5531..2");
}

// No cookie survives from one hub operation to the next, whatever the hub sets.
TEST(HubClient, NoCookieIsKeptBetweenOperations)
{
    TestHub hub;
    TZoru zoru;
    // Path=/ makes the cookie valid for the later requests, so a client that kept cookies would
    // send it back from the second request on.
    hub.sim().setCookie("sessao=abc123; Path=/");
    LimiteFeed = QStringLiteral("2");
    OrderIdAtual = QStringLiteral("5531");
    TRetornos feed, order, again;
    zoru.getFeedPedidos(false, feed);
    zoru.getConsultaPedidoID(false, order);
    ZoruIdAtual = QStringLiteral("8812");
    zoru.putCommitFeed(false, again);
    zoru.readOrders(false, {QStringLiteral("5532"), QStringLiteral("5533")});
    const auto reqs = hub.sim().requests();
    // Feed, order and commit are one request each, and the batch adds two.
    ASSERT_EQ(reqs.size(), 5u);
    for (const auto& r : reqs)
        EXPECT_EQ(r.cookie, "") << r.method << " " << r.target;
}
