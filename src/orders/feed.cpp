#include "orders/feed.h"

#include "common/errors.h"
#include "common/text.h"
#include "common/wait.h"
#include "data/memtable.h"
#include "hub/RootUnit.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_rules.h"
#include "hub/json_text.h"
#include "orders/status_vocabulary.h"
#include "orders/waiting_age.h"

#include <QHash>
#include <QSet>
#include <tuple>

namespace orders {

namespace {

// Ids are kept whole, wider than their 10-character columns: a cut id would commit another feed
// entry and write another order's number into the point of sale.
constexpr int kIdWidth = 10;
constexpr auto kIdKind = MemTable::Kind::Memo;
const QString kCanceled = QString::fromLatin1(kCanceledCode);

} // namespace

QString dateCut(const QString& date)
{
    return date.left(10);
}

QString timeCut(const QString& date)
{
    return date.mid(11, 8);
}

std::vector<bool> retainedEntries(const std::vector<FeedEntry>& entries)
{
    // A set instead of a lookup per row: a large feed must not cost entries x cancellations.
    QSet<QString> cancelled;
    for (const FeedEntry& e : entries)
        if (e.status == kCanceled)
            cancelled.insert(e.orderId.toCaseFolded());
    std::vector<bool> keep(entries.size(), true);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].status.left(20) != kCanceled && cancelled.contains(entries[i].orderId.toCaseFolded()))
            keep[i] = false;
    return keep;
}

StatusFilter statusFilter(const QString& comboText)
{
    StatusFilter f;
    if (comboText == QLatin1String(kPendingEntry)) {
        QStringList parts;
        for (const QString& code : pendingCodes())
            parts << statusFilterText(code);
        f.text = parts.join(QStringLiteral("OR "));
    } else {
        for (const StatusRow& s : statusTable())
            if (comboText == QString::fromUtf8(s.text))
                f.text = statusFilterText(QLatin1String(s.code));
    }
    // "Todos" and an unknown text leave the filter empty; only "Todos" turns filtering off, and an
    // empty filter with filtering on lets every row through.
    f.filtered = comboText != QLatin1String(kAllEntry);
    return f;
}

void defineCancelledTable(MemTable& cancelled)
{
    cancelled.clearFields();
    cancelled.addField(QStringLiteral("CANCELADOS_ZORUID"), kIdWidth, kIdKind);
    cancelled.addField(QStringLiteral("CANCELADOS_ORDERID"), kIdWidth, kIdKind);
    cancelled.open();
}

void defineOrderListTable(MemTable& list)
{
    list.setFiltered(false);
    list.clearFields();
    list.addField(QStringLiteral("ZORUID"), kIdWidth, kIdKind);
    list.addField(QStringLiteral("ORDERID"), kIdWidth, kIdKind);
    list.addField(QStringLiteral("DATA"), 10);
    list.addField(QStringLiteral("HORA"), 8);
    list.addField(QStringLiteral("STATUS"), 20);
    list.addField(QStringLiteral("CODIGOZORU"), 30);
    list.addField(QStringLiteral("TOTALLISTA"), 10, MemTable::Kind::Money);
    list.addField(QStringLiteral("MARKETPLACE"), 30);
    list.open();
}

namespace {

// Both tables as the rebuild leaves them: defined anew, with the rows of the entries that stay and
// the status filter applied; when the feed failed part-way, the rows before the failure, none
// dropped and no filter.
void fillTables(const FeedRead& read, const std::vector<OrderExtras>& extras, bool details,
                const QString& comboText, MemTable& list, MemTable& cancelled)
{
    defineCancelledTable(cancelled);
    defineOrderListTable(list);

    const std::vector<bool> keep =
        read.failed() ? std::vector<bool>(read.entries.size(), true) : retainedEntries(read.entries);
    for (size_t i = 0; i < read.entries.size(); ++i) {
        const FeedEntry& e = read.entries[i];
        if (e.status == kCanceled) {
            cancelled.append();
            cancelled.setValue(QStringLiteral("CANCELADOS_ZORUID"), e.id);
            cancelled.setValue(QStringLiteral("CANCELADOS_ORDERID"), e.orderId);
            cancelled.post();
        }
        if (!keep[i])
            continue;
        list.append();
        list.setValue(QStringLiteral("ZORUID"), e.id);
        list.setValue(QStringLiteral("ORDERID"), e.orderId);
        list.setValue(QStringLiteral("DATA"), dateCut(e.date));
        list.setValue(QStringLiteral("HORA"), timeCut(e.date));
        list.setValue(QStringLiteral("STATUS"), e.status);
        if (details) {
            list.setValue(QStringLiteral("CODIGOZORU"), extras[i].code);
            list.setValue(QStringLiteral("TOTALLISTA"), extras[i].total);
            list.setValue(QStringLiteral("MARKETPLACE"), extras[i].marketplace);
        }
        list.post();
    }
    if (read.failed())
        return;

    const StatusFilter f = statusFilter(comboText);
    list.setFilter(f.text);
    list.setFiltered(f.filtered);
    list.first();
}

// Both tables built anew and swapped in at once. A page of the feed is listed in place; a long
// list is built away from the window's thread. The rows replaced are freed away from it, whatever
// this feed's size: the last one may have been long.
void publish(const FeedRead& read, const std::vector<OrderExtras>& extras, bool details,
             const QString& comboText, MemTable& list, MemTable& cancelled)
{
    constexpr size_t kListInPlaceEntries = 1000;
    MemTable newList, newCancelled;
    auto build = [&read, &extras, details, comboText, &newList, &newCancelled] {
        fillTables(read, extras, details, comboText, newList, newCancelled);
    };
    if (read.entries.size() > kListInPlaceEntries)
        runWithoutFreezing(build);
    else
        build();
    std::swap(list, newList);
    std::swap(cancelled, newCancelled);
    releaseOffThread(std::make_tuple(std::move(newList), std::move(newCancelled)));
}

} // namespace

namespace {

// The tables published, the moments and the feed handed back; throws for a feed read only in part.
std::vector<FeedEntry> listFeed(FeedRead read, std::vector<OrderExtras> extras, bool details,
                                const QString& comboText, MemTable& list, MemTable& cancelled,
                                EntryMoments* moments)
{
    publish(read, extras, details, comboText, list, cancelled);
    if (moments)
        *moments = entryMoments(read.entries);

    const QString error = read.error;
    std::vector<FeedEntry> entries = std::move(read.entries);
    releaseOffThread(std::move(extras));
    if (!error.isEmpty()) {
        releaseOffThread(std::move(entries));
        throw ConversionError(error);
    }
    return entries;
}

} // namespace

std::vector<FeedEntry> rebuildOrderList(const QString& feedText, bool details, bool production,
                                        const QString& comboText, MemTable& list, MemTable& cancelled,
                                        EntryMoments* moments, DocumentCache* documents)
{
    FeedRead read = readFeedWithoutFreezing(feedText);
    // The order reads come before the tables are touched: they wait for the hub, and a repaint
    // meanwhile must find the tables as the last rebuild left them.
    std::vector<OrderExtras> extras =
        details ? readOrderExtras(read.entries, production, documents) : std::vector<OrderExtras>();
    return listFeed(std::move(read), std::move(extras), details, comboText, list, cancelled, moments);
}

std::vector<FeedEntry> rebuildOrderListFromKept(const QString& feedText, bool production,
                                                const QString& comboText, MemTable& list, MemTable& cancelled,
                                                EntryMoments* moments, DocumentCache& documents,
                                                QStringList& toRead)
{
    FeedRead read = readFeedWithoutFreezing(feedText);
    toRead.clear();
    // A feed read only in part lists its rows with what is kept; the documents wait for a whole one,
    // which alone says which orders have left.
    if (!read.failed())
        toRead = documents.plan(read.entries, hubrules::baseUrl(production));
    if (!read.entries.empty())
        OrderIdAtual = read.entries.back().orderId;
    std::vector<OrderExtras> extras = keptExtras(read.entries, documents);
    return listFeed(std::move(read), std::move(extras), true, comboText, list, cancelled, moments);
}

std::vector<ListedOrder> pendingRows(const MemTable& list, const std::vector<FeedEntry>& feed)
{
    if (!list.isOpen())
        return {};
    QHash<QString, QString> dates; // by feed entry id, which is one entry's own
    for (const FeedEntry& e : feed)
        dates.insert(e.id, e.date);
    std::vector<ListedOrder> out;
    const QStringList fields{QStringLiteral("ZORUID"), QStringLiteral("ORDERID"), QStringLiteral("STATUS")};
    for (const QStringList& r : list.select(statusFilter(QStringLiteral("Pendentes")).text, fields))
        out.push_back({r[0], r[1], r[2], statusText(r[2]), dates.value(r[0])});
    return out;
}

QString ListedOrder::shownStatus() const
{
    return ::shownStatus(statusCode);
}

std::optional<ListedOrder> orderAt(const MemTable& list, int itemIndex)
{
    if (!list.isOpen() || list.fieldCount() == 0 || itemIndex < 0 || itemIndex >= list.recordCount())
        return std::nullopt;
    try {
        const int recNo = itemIndex + 1;
        const QString code = list.valueAt(recNo, QStringLiteral("STATUS"));
        return ListedOrder{list.valueAt(recNo, QStringLiteral("ZORUID")),
                           list.valueAt(recNo, QStringLiteral("ORDERID")), code, statusText(code)};
    } catch (const std::exception&) {
        return std::nullopt; // a table of other fields: no order to read
    }
}

} // namespace orders
