#pragma once

#include "hub/feed_parse.h"
#include "orders/document_cache.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

class MemTable;
struct OrderRead;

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
std::vector<OrderExtras> readOrderExtras(const std::vector<FeedEntry>& entries, bool production,
                                         DocumentCache* documents = nullptr);

// Each entry's values as the kept documents give them (empty for an order without one).
std::vector<OrderExtras> keptExtras(const std::vector<FeedEntry>& entries, const DocumentCache& documents);

// One order read of a rebuild, as its rows take it: the document's values when the hub answered
// 200 with an order, else nothing (`ok` false).
struct ParsedRead {
    QString orderId;
    bool ok = false;
    OrderExtras extras;
    QString json; // the document, to keep
};
// Parses the reads without the shared hub state or the window, so on any thread.
std::vector<ParsedRead> parseOrderReads(const std::vector<OrderRead>& reads);
// Gives the documents the reads' outcomes, then writes the details columns of those orders' rows
// in place: the document read, the kept one after a failed read (until its bound), else empty.
// Other rows, the row order, the view and the current record stay as they are.
void fillInOrderReads(const std::vector<ParsedRead>& reads, DocumentCache& documents, MemTable& list);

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
// With `documents` (and details on), an order is read only when its document is not kept fresh.
using EntryMoments = QHash<QString, QDateTime>;
std::vector<FeedEntry> rebuildOrderList(const QString& feedText, bool details, bool production,
                                        const QString& comboText, MemTable& list, MemTable& cancelled,
                                        EntryMoments* moments = nullptr, DocumentCache* documents = nullptr);

// As rebuildOrderList with details on and documents kept, but without waiting for any order read:
// every row shows its order's kept document, or nothing, and `toRead` gets the orders the
// documents plan to read, once each, in feed order (none for a feed that cannot be read whole).
// Their outcomes go to parseOrderReads and fillInOrderReads, which fill those rows in place.
// Leaves OrderIdAtual at the last entry's order and no other shared hub state touched.
std::vector<FeedEntry> rebuildOrderListFromKept(const QString& feedText, bool production,
                                                const QString& comboText, MemTable& list, MemTable& cancelled,
                                                EntryMoments* moments, DocumentCache& documents,
                                                QStringList& toRead);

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
