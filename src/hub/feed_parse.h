#pragma once

#include <QString>
#include <vector>

// One entry of the hub's order feed: one status event of one order. Every member as text: a JSON
// text unchanged, a number as its exact decimal text.
struct FeedEntry {
    QString id;
    QString orderId;
    QString date;
    QString status;
};

// The feed read up to its first bad element: the entries before it, and the error when there is
// one (the text is no JSON array, an element is no object or lacks a member).
struct FeedRead {
    std::vector<FeedEntry> entries;
    QString error;
    bool failed() const { return !error.isEmpty(); }
};
FeedRead readFeed(const QString& text);
// The same; a large text is read on a worker thread while the window keeps painting.
FeedRead readFeedWithoutFreezing(const QString& text);

// Turns a feed answer (the JSON array text left by getFeedPedidos) into its entries, in order.
// Throws ConversionError when the text is not a JSON array, an element is not an object or lacks
// one of "id", "order_id", "date" and "status".
std::vector<FeedEntry> parseFeed(const QString& text);
