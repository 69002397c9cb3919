#pragma once

#include "hub/feed_parse.h"
#include "orders/document_cache.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class MemTable;

// The order list table and the table of cancelled orders, rebuilt from the hub's feed.
namespace orders {

// The date and the time of day cut out of a feed "date" (2024-03-05T14:30:00.000Z): characters
// 1 to 10 and 12 to 19; a shorter text gives what there is.
QString dateCut(const QString& date);
QString timeCut(const QString& date);

// For each entry, whether it stays in the list: an order that has a "CANCELED" entry keeps only
// its "CANCELED" entries. Order ids are compared whole (the table keeps them whole), ignoring
// letter case; the status must be "CANCELED" exactly.
std::vector<bool> retainedEntries(const std::vector<FeedEntry>& entries);

// The filter text for the status filter's current text, and whether filtering is on.
struct StatusFilter {
    QString text;
    bool filtered = true;
};
StatusFilter statusFilter(const QString& comboText);

// Reads every entry's order (several at once) and applies the answers one by one, in feed order,
// as one read after another would. Each row gets its own order's values, all empty when its read
// failed (no answer, a status other than 200, no JSON, a parse error). The shared document ends
// with the last order read. Leaves OrderIdAtual at the last id.
// With `documents`, only the orders it plans are read; the others, and those whose read failed
// while a document is kept, show the kept document.
// `showKept`, when given, gets each entry's values as kept before the orders still to read are
// read (only when some are, and documents are kept at all): the list can show them meanwhile.
using ShowKept = std::function<void(const std::vector<OrderExtras>&)>;
std::vector<OrderExtras> readOrderExtras(const std::vector<FeedEntry>& entries, bool production,
                                         DocumentCache* documents = nullptr, const ShowKept& showKept = {});

// Defines the order list table anew (its eight fields, open, empty, unfiltered) and the table of
// cancelled orders; the rebuild starts with these.
void defineOrderListTable(MemTable& list);
void defineCancelledTable(MemTable& cancelled);

// Defines both tables anew (empty, filter off and cleared), fills them from the feed text and
// applies the status filter; returns every entry of the feed, in its order (superseded ones too).
// Throws ConversionError for a feed that cannot be read, after writing the rows of the entries
// before the bad element (and without dropping or filtering). A large feed is read and listed
// away from the window's thread, which keeps painting meanwhile; the tables change at once, at
// the end.
// The moment of each listed entry, by its feed entry id ("ZORUID"), goes to `moments` when given:
// the DATA and HORA columns hold the date cut without its zone, which gives no age.
// With `documents` (and details on), an order is read only when its document is not kept fresh;
// while some are read, the tables show the kept ones (rows being read empty) and `listedBeforeReads`
// is called, so the list can be painted from them; the same rows then fill in.
using EntryMoments = QHash<QString, QDateTime>;
std::vector<FeedEntry> rebuildOrderList(const QString& feedText, bool details, bool production,
                                        const QString& comboText, MemTable& list, MemTable& cancelled,
                                        EntryMoments* moments = nullptr, DocumentCache* documents = nullptr,
                                        const std::function<void()>& listedBeforeReads = {});

// An order as a row of the list holds it, read once and then passed as a value: what the order
// load and the hand-off act on, whatever a refresh, a filter or a paint does to the table meanwhile.
struct ListedOrder {
    QString zoruId;     // the feed entry the hand-off commits
    QString orderId;    // the order the load fetches and the hand-off writes
    QString statusCode; // as the hub sent it
    QString statusText; // the vocabulary's text, written with the order; empty for an unknown code
    // The feed entry's "date" whole, as the hub sent it (UTC, ending in "Z"), where the row's
    // DATA and HORA keep only its cuts; empty when the rows were read without the feed.
    QString feedDate;
    // The text the row shows (the code itself for an unknown code).
    QString shownStatus() const;
};

// The order on row `itemIndex` (0-based) of the list table's view; none when there is no such row.
// The table's current record stays where it is.
std::optional<ListedOrder> orderAt(const MemTable& list, int itemIndex);

// The rows of the list the "Pendentes" filter lets through, whatever filter the list shows now.
// Given the feed the list was built from, each row also gets its entry's whole date.
std::vector<ListedOrder> pendingRows(const MemTable& list, const std::vector<FeedEntry>& feed = {});

} // namespace orders
