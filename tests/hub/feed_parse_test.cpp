/*
 * Checks that a feed's JSON text becomes a list of entries in the order received, with every field
 * kept as text, and that anything which isn't an array of complete objects raises ConversionError
 * instead of giving a partial list.
 */
#include "common/errors.h"
#include "hub/feed_parse.h"

#include <gtest/gtest.h>

TEST(FeedParse, EntriesInOrderWithValuesAsText)
{
    // The second entry has its keys in another order, order_id as a string and an unknown field.
    // Its id is above 2^53, so passing through a double would change its last digits.
    const auto entries = parseFeed(QStringLiteral(
        "[{\"id\":8812,\"order_id\":5531,\"date\":\"2024-03-05T14:30:00.000Z\",\"status\":\"CREATED\"},"
        "{\"status\":\"CANCELED\",\"date\":\"2024-03-05\",\"order_id\":\"5531\",\"id\":1234567890123456789,"
        "\"extra\":{}}]"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, QStringLiteral("8812"));
    EXPECT_EQ(entries[0].orderId, QStringLiteral("5531"));
    EXPECT_EQ(entries[0].date, QStringLiteral("2024-03-05T14:30:00.000Z"));
    EXPECT_EQ(entries[0].status, QStringLiteral("CREATED"));
    EXPECT_EQ(entries[1].id, QStringLiteral("1234567890123456789"));
    EXPECT_EQ(entries[1].orderId, QStringLiteral("5531"));
    EXPECT_EQ(entries[1].status, QStringLiteral("CANCELED"));
    EXPECT_TRUE(parseFeed(QStringLiteral("[]")).empty());
}

TEST(FeedParse, WhatIsNoFeedRaises)
{
    // An empty text raises, unlike "[]", which is a valid feed without entries. One bad element is
    // enough to refuse the whole feed, even after a good one.
    const char* cases[] = {
        "",
        "403",
        "503",
        "{\"id\":1}",
        "[1]",
        "[[]]",
        "not json",
        "[{\"id\":1,\"order_id\":2,\"date\":\"d\"}]",                        // no status
        "[{\"id\":1,\"order_id\":2,\"date\":\"d\",\"status\":\"S\"}, null]", // second is no object
    };
    for (const char* c : cases)
        EXPECT_THROW(parseFeed(QString::fromUtf8(c)), ConversionError) << c;
}
