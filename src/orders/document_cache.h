#pragma once

#include "hub/feed_parse.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace orders {

// What the order document gives a row with the details setting on.
struct OrderExtras {
    QString code;
    QString total; // money text
    QString marketplace;
    bool operator==(const OrderExtras&) const = default;
};

// The order documents the last rebuilds read for the list, each with the feed entries that
// announced it. A hub changes an order's document only with a new feed entry, so a refresh reads
// again only the orders whose entries changed, and the others once their document has been kept
// for the bound: the list is the one a refresh reading every order would show, for a fraction of
// the requests.
//
// Only the list reads through here. What acts on an order (its detail panel, the hand-off, the
// printout) reads it from the hub every time.
class DocumentCache {
public:
    struct Limits {
        qsizetype documents = 2000;
        qint64 bytes = 32LL * 1024 * 1024;
    };
    struct Kept {
        QString announcement; // the order's feed entries when its document was read
        OrderExtras extras;
        QString json;        // the document as the hub answered it, compact
        qint64 readAtMs = 0; // monotonic
        QDateTime readAt;    // wall time, for the operator
        bool lastReadFailed = false;
        qint64 bytes() const;
    };

    DocumentCache() = default;
    explicit DocumentCache(Limits limits) : m_limits(limits) {}

    // Minutes a document is shown without reading it again (0: every refresh reads every order).
    void setMaxAgeMinutes(int minutes);
    int maxAgeMinutes() const { return m_maxAgeMinutes; }

    // Starts a rebuild from `entries`, read from `endpoint` (another endpoint forgets everything):
    // forgets the orders no longer on the feed and returns the ids to read, in feed order, once
    // each: the orders not kept, announced by other entries than when they were read, whose last
    // read failed, or kept for the bound.
    QStringList plan(const std::vector<FeedEntry>& entries, const QString& endpoint);
    // The outcome of one read planned: a document to keep (under the entries the plan saw), or a
    // failed read, after which a kept document is still shown until the bound.
    void store(const QString& orderId, const OrderExtras& extras, const QString& json);
    void readFailed(const QString& orderId);
    // Ends the rebuild: over the cap, the documents read longest ago go.
    void trim();

    // The document shown for an order, null when there is none.
    const Kept* find(const QString& orderId) const;
    // The row's tooltip: empty, or when the list shows a document whose last read failed, since when.
    QString staleNote(const QString& orderId) const;

    void clear();
    qsizetype size() const { return m_kept.size(); }
    qint64 bytes() const { return m_bytes; }

private:
    Limits m_limits;
    int m_maxAgeMinutes = 10;
    QString m_endpoint;
    QHash<QString, Kept> m_kept;
    QHash<QString, QString> m_announced; // by order id, as the current rebuild's feed has it
    qint64 m_bytes = 0;

    bool expired(const Kept& k, qint64 nowMs) const;
    void drop(const QString& orderId);
};

// The feed entries of each order, as one text per order id: what a kept document is compared with.
QHash<QString, QString> announcements(const std::vector<FeedEntry>& entries);

} // namespace orders
