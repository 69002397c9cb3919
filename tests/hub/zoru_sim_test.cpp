#include "support/test_hub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

httplib::Headers keyHeader(const std::string& key = zorusim::kTokenPadrao)
{
    return {{"integration-token", key}};
}

} // namespace

TEST(ZoruSim, EveryRequestNeedsTheKey)
{
    TestHub hub;
    httplib::Client client("127.0.0.1", hub.sim().port());
    for (const auto& headers : {httplib::Headers{}, keyHeader("errada")}) {
        auto feed = client.Get("/v2/orders/feed?limit=5", headers);
        ASSERT_TRUE(feed);
        EXPECT_EQ(feed->status, 403);
        EXPECT_EQ(feed->body.find("order_id"), std::string::npos);
        auto commit = client.Put("/v2/orders/feed/commit", headers, "[{\"id\":8812,\"order_id\":5531}]",
                                 "application/json");
        ASSERT_TRUE(commit);
        EXPECT_EQ(commit->status, 403);
    }
    EXPECT_EQ(hub.sim().feedSize(), 33u);
    auto ok = client.Get("/v2/orders/5531", keyHeader());
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    for (const std::string& line : hub.sim().requestLog())
        EXPECT_EQ(line.find(zorusim::kTokenPadrao), std::string::npos) << line;
    EXPECT_EQ(hub.sim().requestLog().size(), 5u);
}

TEST(ZoruSim, FeedOldestFirstAndCommitTakesEntriesOff)
{
    TestHub hub;
    httplib::Client client("127.0.0.1", hub.sim().port());
    auto feed = client.Get("/v2/orders/feed?limit=3", keyHeader());
    ASSERT_TRUE(feed);
    const QJsonArray first = QJsonDocument::fromJson(QByteArray::fromStdString(feed->body)).array();
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[0].toObject().value("id").toInteger(), 8812);
    EXPECT_LE(first[0].toObject().value("date").toString(), first[1].toObject().value("date").toString());

    auto commit = client.Put("/v2/orders/feed/commit", keyHeader(), "[ {\"id\": 8812, \"order_id\": 5531} ]",
                             "application/json");
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->status, 204);
    EXPECT_EQ(hub.sim().feedSize(), 32u);
    auto after = client.Get("/v2/orders/feed?limit=100", keyHeader());
    const QJsonArray rest = QJsonDocument::fromJson(QByteArray::fromStdString(after->body)).array();
    EXPECT_EQ(rest.size(), 32);
    for (const QJsonValue& e : rest)
        EXPECT_NE(e.toObject().value("id").toInteger(), 8812);

    auto bad = client.Put("/v2/orders/feed/commit", keyHeader(), "[ {\"id\": 88", "application/json");
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(client.Get("/v2/orders/123456", keyHeader())->status, 404);

    const long long arrived = hub.sim().arriveOrder();
    EXPECT_EQ(hub.sim().feedSize(), 33u);
    EXPECT_EQ(client.Get("/v2/orders/" + std::to_string(arrived), keyHeader())->status, 200);
}

// The sample set covers what the demo and the training need: every status code of the hub, a
// superseded entry of a cancelled order.
TEST(ZoruSim, SampleFeedCoversEveryStatus)
{
    TestHub hub;
    httplib::Client client("127.0.0.1", hub.sim().port());
    const QJsonArray feed =
        QJsonDocument::fromJson(QByteArray::fromStdString(client.Get("/v2/orders/feed", keyHeader())->body))
            .array();
    QSet<QString> statuses;
    QMap<qint64, QStringList> byOrder;
    for (const QJsonValue& v : feed) {
        statuses.insert(v.toObject().value("status").toString());
        byOrder[v.toObject().value("order_id").toInteger()].append(v.toObject().value("status").toString());
    }
    for (const char* code :
         {"CREATING", "CREATED", "PAYMENT_PENDING", "PAYMENT_APPROVED", "WAITING_CONFIRMATION", "CONFIRMED",
          "INVOICED", "IN_PREPARATION", "REAY_TO_PICKUP", "SHIPMENT", "DELIVERED", "CANCELLATION_REQUEST",
          "REJECT_REQUEST", "CANCELED", "RETURNED"})
        EXPECT_TRUE(statuses.contains(QLatin1String(code))) << code;
    bool superseded = false;
    for (const QStringList& s : byOrder)
        superseded |= s.size() > 1 && s.contains(QStringLiteral("CANCELED"));
    EXPECT_TRUE(superseded);
}

TEST(ZoruSim, AnOrderCancelledAtAGivenMomentJoinsTheFeedAfterItsCommit)
{
    TestHub hub;
    httplib::Client client("127.0.0.1", hub.sim().port());
    // The order's entry committed off the feed first, as a hand-off does.
    ASSERT_EQ(client
                  .Put("/v2/orders/feed/commit", keyHeader(), "[{\"id\":8812,\"order_id\":5531}]",
                       "application/json")
                  ->status,
              204);
    const long long request = hub.sim().cancelOrder(5531, "CANCELLATION_REQUEST", "2099-01-01T10:00:00.000Z");
    const long long cancel = hub.sim().cancelOrder(5531, "CANCELED", "2099-01-01T10:05:00.000Z");
    EXPECT_GT(cancel, request);
    EXPECT_EQ(hub.sim().cancelOrder(123456), 0);

    auto feed = client.Get("/v2/orders/feed?limit=100", keyHeader());
    const QJsonArray all = QJsonDocument::fromJson(QByteArray::fromStdString(feed->body)).array();
    ASSERT_GE(all.size(), 2);
    // The newest at the end, in the order of their moments.
    const QJsonObject last = all[all.size() - 1].toObject();
    const QJsonObject before = all[all.size() - 2].toObject();
    EXPECT_EQ(before.value("id").toInteger(), request);
    EXPECT_EQ(before.value("status").toString(), "CANCELLATION_REQUEST");
    EXPECT_EQ(last.value("id").toInteger(), cancel);
    EXPECT_EQ(last.value("order_id").toInteger(), 5531);
    EXPECT_EQ(last.value("status").toString(), "CANCELED");
    EXPECT_EQ(last.value("date").toString(), "2099-01-01T10:05:00.000Z");
}
