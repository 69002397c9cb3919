// Large answers: up to the size limit they are taken (a large body is compacted away from the
// window's thread, to the same text as a small one); beyond it they count as no answer, cut off
// as soon as the limit is passed.
#include "common/errors.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "support/tcp_tools.h"
#include "support/test_hub.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The same JSON twice: as a hub may send it (indented, line breaks, blanks inside strings kept)
// and as its compact text.
struct Json {
    std::string sent;
    std::string compact;
};

Json feedEntry(int i)
{
    const std::string id = std::to_string(100000 + i), order = std::to_string(200000 + i);
    return {"  {\n    \"id\": " + id + ",\n    \"order_id\": " + order +
                ",\n    \"date\": \"2024-03-05T14:30:00.000Z\",\n    \"status\": \"CREATED\",\n"
                "    \"nota\": \"entregar na portaria , bloco B\"\n  }",
            "{\"id\":" + id + ",\"order_id\":" + order +
                ",\"date\":\"2024-03-05T14:30:00.000Z\",\"status\":\"CREATED\","
                "\"nota\":\"entregar na portaria , bloco B\"}"};
}

Json orderItem(int i)
{
    const std::string n = std::to_string(i);
    return {"    {\n      \"name\": \"Produto " + n +
                " { com chaves }\",\n      \"quantity\": 2,\n"
                "      \"values_amount\": { \"unit\": 2.5, \"total\": 5 }\n    }",
            "{\"name\":\"Produto " + n +
                " { com chaves }\",\"quantity\":2,"
                "\"values_amount\":{\"unit\":2.5,\"total\":5}}"};
}

// A JSON array of entries (`element(i)`) framed by `open` and `close`, sent at exactly `bytes`
// bytes: trailing white space makes up the rest.
template <typename Element> Json document(const Json& open, Element element, const Json& close, size_t bytes)
{
    Json doc = open;
    for (int i = 0; doc.sent.size() + 4096 < bytes; ++i) {
        const Json e = element(i);
        doc.sent += (i ? ",\n" : "") + e.sent;
        doc.compact += (i ? "," : "") + e.compact;
    }
    doc.sent += close.sent;
    doc.compact += close.compact;
    doc.sent.append(bytes - doc.sent.size(), '\n');
    return doc;
}

Json largeFeed(size_t bytes)
{
    return document({"[\n", "["}, feedEntry, {"\n]", "]"}, bytes);
}

Json largeOrder(size_t bytes)
{
    return document(
        {"{\n  \"code\": \"ZR-GRANDE\",\n  \"items\": [\n", "{\"code\":\"ZR-GRANDE\",\"items\":["}, orderItem,
        {"\n  ]\n}", "]}"}, bytes);
}

QString hubErrorOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const HubError& e) {
        return e.text();
    }
    return QStringLiteral("(no HubError)");
}

const QString kLimitText = QStringLiteral("A RESPOSTA PASSOU DO LIMITE DE 16 MB E FOI RECUSADA");

} // namespace

TEST(HubAnswerSize, AnswersUpToTheLimitAreCompactedAsSmallOnes)
{
    TestHub hub;
    TZoru zoru;
    const Json feed = largeFeed(size_t(hubhttp::kMaxAnswerBytes));
    const Json order = largeOrder(2 * 1000 * 1000);
    hub.sim().setFeedBody(feed.sent);
    hub.sim().setOrderBodyFor("5531", order.sent);

    LimiteFeed = QStringLiteral("20");
    TRetornos feedRet;
    zoru.getFeedPedidos(false, feedRet);
    EXPECT_EQ(feedRet.cod_retorno, 200);
    EXPECT_EQ(JsonRetorno.size(), qsizetype(feed.compact.size()));
    EXPECT_TRUE(JsonRetorno == QString::fromStdString(feed.compact)); // no 16 MB diff on failure

    OrderIdAtual = QStringLiteral("5531");
    TRetornos orderRet;
    zoru.getConsultaPedidoID(false, orderRet);
    EXPECT_EQ(orderRet.cod_retorno, 200);
    EXPECT_TRUE(JsonRetorno == QString::fromStdString(order.compact));

    // Read with small ones at once: each read keeps its own answer.
    const std::vector<OrderRead> reads =
        zoru.readOrders(false, {QStringLiteral("5532"), QStringLiteral("5531"), QStringLiteral("5533")});
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_TRUE(reads[1].json == QString::fromStdString(order.compact));
    EXPECT_TRUE(reads[0].json.startsWith(QStringLiteral("{\"")));
    EXPECT_NE(reads[0].json, reads[2].json);
}

TEST(HubAnswerSize, AnswersBeyondTheLimitCountAsNoAnswer)
{
    TestHub hub;
    TZoru zoru;
    const qint64 limit = hubhttp::kMaxAnswerBytes;
    // Valid JSON, only too long: the size alone is refused.
    const std::string tooLong = "[" + std::string(size_t(limit), ' ') + "]";
    const std::string entry = feedEntry(1).compact + ",";
    std::string chunk;
    while (chunk.size() < 64 * 1024)
        chunk += entry;
    // Without a length the answer never ends; only the limit stops it.
    StreamingAnswer endless("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[",
                            chunk, 4 * limit);
    // A length beyond the limit is refused on the headers, before any of the body comes.
    StreamingAnswer announced("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  std::to_string(limit + 1) + "\r\n\r\n",
                              std::string(), 0);
    const auto at = [](const StreamingAnswer& s) {
        return QStringLiteral("http://127.0.0.1:%1/v2/orders/").arg(s.port());
    };

    const struct {
        const char* name;
        QString base;
        std::string feedBody;
        std::string orderBody;
        void (TZoru::*op)(bool, TRetornos&);
    } cases[] = {
        {"feed with its length", hub.baseUrl(), tooLong, {}, &TZoru::getFeedPedidos},
        {"order with its length", hub.baseUrl(), {}, tooLong, &TZoru::getConsultaPedidoID},
        {"feed that never ends", at(endless), {}, {}, &TZoru::getFeedPedidos},
        {"length announced beyond the limit", at(announced), {}, {}, &TZoru::getFeedPedidos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.sim().setFeedBody(c.feedBody);
        hub.sim().setOrderBodyFor("5531", c.orderBody);
        UrlHomologacao = c.base;
        LimiteFeed = QStringLiteral("20");
        OrderIdAtual = QStringLiteral("5531");
        JsonRetorno = QStringLiteral("velho");
        TRetornos ret;
        const QString error = hubErrorOf([&] { (zoru.*c.op)(false, ret); });
        EXPECT_TRUE(error.contains(kLimitText)) << error.toStdString();
        EXPECT_TRUE(error.contains(ret.url)) << error.toStdString();
        EXPECT_EQ(ret.cod_retorno, 0);
        EXPECT_TRUE(JsonRetorno.isEmpty());
    }
    // Cut off near the limit, not taken whole first.
    EXPECT_GT(endless.bodyBytesSent(), limit / 2);
    EXPECT_LT(endless.bodyBytesSent(), 2 * limit);
    EXPECT_EQ(announced.bodyBytesSent(), 0);

    // Among reads at once, only the read that is too long fails.
    UrlHomologacao = hub.baseUrl();
    hub.sim().setOrderBodyFor("5531", tooLong);
    const std::vector<OrderRead> reads =
        zoru.readOrders(false, {QStringLiteral("5532"), QStringLiteral("5531")});
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_FALSE(reads[0].failed());
    EXPECT_TRUE(reads[1].error.contains(kLimitText)) << reads[1].error.toStdString();
}
