#include "common/clock.h"
#include "orders/document_cache.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

std::vector<FeedEntry> feedOf(int first, int count, const QString& status = QStringLiteral("CREATED"))
{
    std::vector<FeedEntry> out;
    for (int i = first; i < first + count; ++i)
        out.push_back({QString::number(100000 + i), QString::number(i),
                       QStringLiteral("2024-03-05T14:30:00Z"), status});
    return out;
}

// Plans a rebuild of `feed` and keeps every planned order with a document of `bytes` characters.
QStringList refresh(DocumentCache& c, const std::vector<FeedEntry>& feed, qsizetype chars = 10)
{
    const QStringList planned = c.plan(feed, QStringLiteral("http://hub/v2/orders/"));
    for (const QString& id : planned)
        c.store(id, {QStringLiteral("ZR-") + id, QStringLiteral("R$ 1,00"), QStringLiteral("Loja")},
                QString(chars, QLatin1Char('x')));
    c.trim();
    return planned;
}

} // namespace

TEST(DocumentCache, AnOrderIsPlannedAgainOnlyForANewAnnouncementAFailedReadOrItsAge)
{
    zclock::ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
    DocumentCache c;
    c.setMaxAgeMinutes(10);
    std::vector<FeedEntry> feed = feedOf(1, 3);
    EXPECT_EQ(refresh(c, feed).size(), 3);
    EXPECT_EQ(refresh(c, feed), QStringList());

    const struct {
        const char* name;
        std::function<void(FeedEntry&)> change;
    } changes[] = {
        {"status", [](FeedEntry& e) { e.status = QStringLiteral("CONFIRMED"); }},
        {"date", [](FeedEntry& e) { e.date = QStringLiteral("2024-03-05T14:31:00Z"); }},
        {"entry id", [](FeedEntry& e) { e.id = QStringLiteral("999"); }},
    };
    for (const auto& ch : changes) {
        SCOPED_TRACE(ch.name);
        ch.change(feed[1]);
        EXPECT_EQ(refresh(c, feed), QStringList{"2"});
    }
    // A second entry of an order (its new status beside the old one) announces it anew.
    feed.push_back(
        {QStringLiteral("777"), QStringLiteral("3"), QStringLiteral("d"), QStringLiteral("CANCELED")});
    EXPECT_EQ(refresh(c, feed), QStringList{"3"});

    // A failed read keeps the document shown and marked, and the next refresh tries again.
    feed[0].status = QStringLiteral("CONFIRMED");
    EXPECT_EQ(c.plan(feed, QStringLiteral("http://hub/v2/orders/")), QStringList{"1"});
    c.readFailed(QStringLiteral("1"));
    ASSERT_NE(c.find(QStringLiteral("1")), nullptr);
    EXPECT_EQ(c.find(QStringLiteral("1"))->extras.code, "ZR-1");
    EXPECT_FALSE(c.staleNote(QStringLiteral("1")).isEmpty());
    EXPECT_EQ(refresh(c, feed), QStringList{"1"});
    EXPECT_TRUE(c.staleNote(QStringLiteral("1")).isEmpty());

    // A wall clock set back does not make a document young again; only time passing ages it.
    clock.set(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    EXPECT_EQ(refresh(c, feed), QStringList());
    clock.advanceSecs(10 * 60);
    EXPECT_EQ(refresh(c, feed).size(), 3);

    // 0: every order at every refresh, and a failed read shows nothing kept.
    c.setMaxAgeMinutes(0);
    EXPECT_EQ(refresh(c, feed).size(), 3);
    c.plan(feed, QStringLiteral("http://hub/v2/orders/"));
    c.readFailed(QStringLiteral("2"));
    EXPECT_EQ(c.find(QStringLiteral("2")), nullptr);
}

TEST(DocumentCache, MemoryStaysBounded)
{
    zclock::ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
    DocumentCache c;
    c.setMaxAgeMinutes(60);

    // Orders that left the feed are dropped at the next rebuild.
    refresh(c, feedOf(1, 20));
    refresh(c, feedOf(11, 20));
    EXPECT_EQ(c.size(), 20);
    EXPECT_EQ(c.find(QStringLiteral("5")), nullptr);
    EXPECT_NE(c.find(QStringLiteral("15")), nullptr);

    // Another endpoint: the same ids are other orders.
    EXPECT_EQ(c.plan(feedOf(11, 20), QStringLiteral("https://other/v2/orders/")).size(), 20);
    EXPECT_EQ(c.size(), 0);
    EXPECT_EQ(c.bytes(), 0);

    // A feed longer than the cap: the documents read longest ago go first.
    refresh(c, feedOf(1, 1500));
    clock.advanceSecs(1);
    refresh(c, feedOf(1, 2500));
    EXPECT_EQ(c.size(), 2000);
    EXPECT_EQ(c.find(QStringLiteral("1")), nullptr);
    EXPECT_NE(c.find(QStringLiteral("2500")), nullptr);

    // Large documents: 40 of 1 MB (2 MB as text) read one after the other keep within 32 MB, the
    // last ones read.
    c.clear();
    const std::vector<FeedEntry> forty = feedOf(1, 40);
    ASSERT_EQ(c.plan(forty, QStringLiteral("http://hub/v2/orders/")).size(), 40);
    for (const FeedEntry& e : forty) {
        clock.advanceSecs(1);
        c.store(e.orderId, {}, QString(1024 * 1024, QLatin1Char('x')));
    }
    c.trim();
    EXPECT_LE(c.bytes(), 32LL * 1024 * 1024);
    EXPECT_EQ(c.size(), 15);
    EXPECT_EQ(c.find(QStringLiteral("25")), nullptr);
    EXPECT_NE(c.find(QStringLiteral("26")), nullptr);
}
