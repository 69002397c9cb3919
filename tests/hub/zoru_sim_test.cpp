/*
 * Talks to the simulated hub over HTTP with httplib, without going through the TZoru client.
 * Requests carry the integration-token header, and the tests hold the HTTP answers against what
 * hub.sim() reports directly, such as the feed size or the request log. Each test builds its own
 * TestHub, so commits, arrivals and cancellations in one do not disturb the counts of the next,
 * which start from 33 sample entries.
 */
#include "support/test_hub.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// Defaults to the key the hub accepts; another text gives a request that has the header but the
// wrong value.
httplib::Headers keyHeader(const std::string& key = zorusim::kTokenPadrao)
{
    return {{"integration-token", key}};
}

} // namespace

TEST(ZoruSim, EveryRequestNeedsTheKey)
{
    TestHub hub;
    httplib::Client client("127.0.0.1", hub.sim().port());
    // Two ways to fail: no header at all, and a header with a wrong key. Both must give 403 on a
    // read and on a write.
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
    // Still the full 33: the refused commits named a real entry, 8812, and one that went through
    // would have left 32.
    EXPECT_EQ(hub.sim().feedSize(), 33u);
    auto ok = client.Get("/v2/orders/5531", keyHeader());
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    for (const std::string& line : hub.sim().requestLog())
        EXPECT_EQ(line.find(zorusim::kTokenPadrao), std::string::npos) << line;
    // Two refused reads, two refused commits and one accepted order read make 5, so refused
    // requests are logged as well.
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
    // The dates share one UTC format of fixed width, so comparing them as text gives their order
    // in time.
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

    // A body cut off in the middle of a number is answered with 400 and takes nothing off: one
    // arrival below brings the feed from 32 to 33.
    auto bad = client.Put("/v2/orders/feed/commit", keyHeader(), "[ {\"id\": 88", "application/json");
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(client.Get("/v2/orders/123456", keyHeader())->status, 404);

    // arriveOrder returns the new order's id, not that of its feed entry, so it fits straight into
    // the order path.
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
        // Statuses are gathered per order because one order can have several feed entries.
        byOrder[v.toObject().value("order_id").toInteger()].append(v.toObject().value("status").toString());
    }
    for (const char* code :
         {"CREATING", "CREATED", "PAYMENT_PENDING", "PAYMENT_APPROVED", "WAITING_CONFIRMATION", "CONFIRMED",
          "INVOICED", "IN_PREPARATION", "REAY_TO_PICKUP", "SHIPMENT", "DELIVERED", "CANCELLATION_REQUEST",
          "REJECT_REQUEST", "CANCELED", "RETURNED"})
        EXPECT_TRUE(statuses.contains(QLatin1String(code))) << code;
    bool superseded = false;
    // One order with two or more entries, CANCELED among them, is enough; an order whose sole
    // entry is CANCELED does not count.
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
    // The year 2099 lies after the sample dates even when they are moved to the present, so these
    // two entries must sort to the end of the feed. cancelOrder returns the id of the entry it
    // adds, which the checks below compare.
    const long long request = hub.sim().cancelOrder(5531, "CANCELLATION_REQUEST", "2099-01-01T10:00:00.000Z");
    const long long cancel = hub.sim().cancelOrder(5531, "CANCELED", "2099-01-01T10:05:00.000Z");
    EXPECT_GT(cancel, request);
    // An unknown order gives 0 in place of an entry id.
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

// The sample orders read as recent: every date moved by one amount, so the newest feed event came
// minutes before the start and the samples keep their order and spacing; with fixedDates, the
// files' own dates.
TEST(ZoruSim, SampleDatesAreMovedToTheStartUnlessFixed)
{
    // The helpers check with EXPECT because ASSERT returns without a value and would not compile
    // in a lambda that returns one. EXPECT lets the code go on after a failed request, so the body
    // is read only when there is a result.
    auto feedOf = [](TestHub& hub) {
        httplib::Client client("127.0.0.1", hub.sim().port());
        auto feed = client.Get("/v2/orders/feed?limit=1000", keyHeader());
        EXPECT_TRUE(feed && feed->status == 200);
        return QJsonDocument::fromJson(QByteArray::fromStdString(feed ? feed->body : "")).array();
    };
    auto orderDate = [](TestHub& hub, const char* id) {
        httplib::Client client("127.0.0.1", hub.sim().port());
        auto order = client.Get((std::string("/v2/orders/") + id).c_str(), keyHeader());
        EXPECT_TRUE(order && order->status == 200);
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(order ? order->body : "")).object();
        return o.value(QLatin1String("date")).toString();
    };
    // The trailing Z makes the parsed value UTC, so differences between entries do not depend on
    // the machine's time zone.
    auto at = [](const QJsonValue& entry) {
        return QDateTime::fromString(entry.toObject().value(QLatin1String("date")).toString(),
                                     Qt::ISODateWithMs);
    };

    zorusim::Options fixed;
    fixed.fixedDates = true;
    TestHub asFiled(false, fixed);
    const QJsonArray filed = feedOf(asFiled);
    EXPECT_EQ(filed.first().toObject().value(QLatin1String("date")).toString(), "2024-03-05T08:17:00.000Z");
    // The same moment as the feed entry above: 05:17 at -03:00 is 08:17 UTC.
    EXPECT_EQ(orderDate(asFiled, "5531"), "2024-03-05T05:17:00-03:00");

    // Taken before the hub is built, so that the time its start takes is not added to the age
    // measured below.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    TestHub recent;
    const QJsonArray moved = feedOf(recent);
    ASSERT_EQ(moved.size(), filed.size());
    ASSERT_GT(moved.size(), 1);
    // The first pair of entries sets the expected shift in seconds. The loop holds the others to
    // it index by index, which also needs both feeds to be in the same order.
    const qint64 shift = at(filed.first()).secsTo(at(moved.first()));
    QDateTime newest;
    for (qsizetype i = 0; i < moved.size(); ++i) {
        const QJsonObject m = moved[i].toObject();
        EXPECT_EQ(m.value(QLatin1String("id")), filed[i].toObject().value(QLatin1String("id")));
        EXPECT_EQ(at(filed[i]).secsTo(at(moved[i])), shift) << i;
        // secsTo ignores fractions of a second, so this check on the milliseconds covers what the
        // shift comparison cannot see.
        EXPECT_TRUE(m.value(QLatin1String("date")).toString().endsWith(QLatin1String(".000Z")));
        // newest starts as a null QDateTime, which compares below these dates, so the first entry
        // replaces it.
        newest = std::max(newest, at(moved[i]));
    }
    const qint64 ago = newest.secsTo(started);
    EXPECT_GE(ago, 60);
    EXPECT_LE(ago, 10 * 60);
    // The order's own date moves with its feed entries, in its own zone.
    const QString date = orderDate(recent, "5531");
    EXPECT_TRUE(date.endsWith(QLatin1String("-03:00"))) << date.toStdString();
    // QDateTime compares moments, not clock readings, so a -03:00 date can be held against a UTC
    // one. With a shift of 86400 seconds the order's date would read 2024-03-06T05:17:00-03:00,
    // which is 08:17 UTC on that day.
    EXPECT_EQ(QDateTime::fromString(date, Qt::ISODate),
              QDateTime(QDate(2024, 3, 5), QTime(8, 17), Qt::UTC).addSecs(shift));
}
