/*
 * Holds sample orders in a map by order id, and their status events in one vector kept sorted.
 * Loading reads every file first, moves the dates together, then adds the files one by one and
 * sorts once. Orders and feed live apart: a commit removes events only, so an order can still be
 * fetched after its events are gone. Public methods take the mutex themselves, while sortFeed
 * relies on its caller holding it.
 */
#include "order_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <stdexcept>

namespace zorusim {

namespace {

// Ids may be written as JSON numbers or as strings; text that is not a number gives 0, which
// addFile refuses as an order id.
long long idOf(const QJsonValue& v)
{
    if (v.isString())
        return v.toString().toLongLong();
    return v.toInteger();
}

// A date moved by `secs`, written as it was: in UTC with "Z", with its own offset, or without a zone.
QString shifted(const QString& text, qint64 secs)
{
    // Text that does not parse as a date is handed back unchanged.
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return text;
    const bool withMs = text.contains(QLatin1Char('.'));
    const QDateTime moved = at.addSecs(secs);
    // With secs = 90, "2024-03-05T14:30:00.000Z" becomes "2024-03-05T14:31:30.000Z"; one form
    // throughout matters because the feed is sorted by this text.
    if (text.endsWith(QLatin1Char('Z')))
        return moved.toUTC().toString(withMs ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'")
                                             : QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
    return moved.toString(withMs ? Qt::ISODateWithMs : Qt::ISODate);
}

// Works on its own copy and moves only the top-level "date"; dates nested deeper keep their
// values.
QJsonObject withDate(QJsonObject o, qint64 secs)
{
    const QJsonValue date = o.value(QLatin1String("date"));
    if (date.isString())
        o.insert(QLatin1String("date"), shifted(date.toString(), secs));
    return o;
}

} // namespace

// Takes two passes, since the newest date over all the files must be known before the first one
// can move.
void OrderStore::shiftDates(std::vector<QJsonObject>& files, const QDateTime& newest)
{
    QDateTime last;
    for (const QJsonObject& file : files)
        for (const QJsonValue& v : file.value(QLatin1String("feed")).toArray()) {
            const QDateTime at = QDateTime::fromString(v.toObject().value(QLatin1String("date")).toString(),
                                                       Qt::ISODateWithMs);
            if (at.isValid() && (!last.isValid() || at > last))
                last = at;
        }
    // Without a single readable feed date there is nothing to measure from, so the order dates
    // stay too.
    if (!last.isValid())
        return;
    // If the newest event is at 14:30 and `newest` is 15:00, secs is 1800 and an event at 14:10
    // moves to 14:40. A negative difference moves dates back.
    const qint64 secs = last.secsTo(newest);
    for (QJsonObject& file : files) {
        if (file.value(QLatin1String("order")).isObject())
            file.insert(QLatin1String("order"),
                        withDate(file.value(QLatin1String("order")).toObject(), secs));
        QJsonArray feed;
        for (const QJsonValue& v : file.value(QLatin1String("feed")).toArray())
            feed.append(withDate(v.toObject(), secs));
        // toArray() gave a copy, so the rebuilt array has to be put back into the file object.
        file.insert(QLatin1String("feed"), feed);
    }
}

void OrderStore::loadFolder(const std::string& dir, const QDateTime& newest)
{
    const QDir folder(QString::fromStdString(dir));
    if (!folder.exists())
        throw std::runtime_error("pasta de pedidos não encontrada: " + dir);
    // Sorted by name, so the load order is fixed: of two files with one order id, the later name's
    // order document stays. The names keep the same index as `files`.
    const QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    std::vector<QJsonObject> files;
    for (const QString& name : names) {
        QFile f(folder.filePath(name));
        QJsonParseError err{};
        const QJsonDocument doc =
            f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll(), &err) : QJsonDocument();
        // A file that did not open ends here as well, as its empty document is no object.
        if (!doc.isObject())
            throw std::runtime_error("arquivo de pedido inválido: " + name.toStdString() + " (" +
                                     err.errorString().toStdString() + ")");
        files.push_back(doc.object());
    }
    if (newest.isValid())
        shiftDates(files, newest);
    for (size_t i = 0; i < files.size(); ++i)
        addFile(files[i], names[int(i)].toStdString());
    // Locked only after the loop, because addFile locks the same non-recursive mutex for each
    // file.
    std::lock_guard lock(m_mutex);
    sortFeed();
}

void OrderStore::addFile(const QJsonObject& file, const std::string& name)
{
    const long long orderId = idOf(file.value(QLatin1String("order_id")));
    if (orderId <= 0 || !file.value(QLatin1String("order")).isObject())
        throw std::runtime_error("arquivo de pedido sem \"order_id\" ou \"order\": " + name);
    std::lock_guard lock(m_mutex);
    m_orders[orderId] = file.value(QLatin1String("order")).toObject();
    // Keeps made-up ids clear of loaded ones: order 5531 leaves the next id at 900000, order
    // 900005 raises it to 900006. Event ids follow the same rule below.
    m_nextOrderId = std::max(m_nextOrderId, orderId + 1);
    for (const QJsonValue& v : file.value(QLatin1String("feed")).toArray()) {
        const QJsonObject e = v.toObject();
        FeedEvent ev{idOf(e.value(QLatin1String("id"))), orderId,
                     e.value(QLatin1String("date")).toString().toStdString(),
                     e.value(QLatin1String("status")).toString().toStdString()};
        m_nextEventId = std::max(m_nextEventId, ev.id + 1);
        m_feed.push_back(std::move(ev));
    }
}

void OrderStore::sortFeed()
{
    std::stable_sort(m_feed.begin(), m_feed.end(), [](const FeedEvent& a, const FeedEvent& b) {
        // Dates compare as text, which matches time order as long as they share one ISO form and
        // zone.
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    });
}

std::string OrderStore::feedJson(int limit) const
{
    std::lock_guard lock(m_mutex);
    QJsonArray arr;
    for (const FeedEvent& e : m_feed) {
        // A limit of 0 gives an empty array; a negative one never stops the loop.
        if (limit >= 0 && arr.size() >= limit)
            break;
        arr.append(QJsonObject{{"id", qint64(e.id)},
                               {"order_id", qint64(e.orderId)},
                               {"date", QString::fromStdString(e.date)},
                               {"status", QString::fromStdString(e.status)}});
    }
    return QJsonDocument(arr).toJson(QJsonDocument::Indented).toStdString();
}

bool OrderStore::orderJson(const std::string& orderId, std::string& out) const
{
    std::lock_guard lock(m_mutex);
    bool ok = false;
    const long long id = QString::fromStdString(orderId).toLongLong(&ok);
    // Text that is not wholly a number, such as "12a", counts as an unknown order, and `out` is
    // left untouched.
    const auto it = ok ? m_orders.find(id) : m_orders.end();
    if (it == m_orders.end())
        return false;
    out = QJsonDocument(it->second).toJson(QJsonDocument::Indented).toStdString();
    return true;
}

bool OrderStore::hasOrder(const std::string& orderId) const
{
    std::string ignored;
    // orderJson takes the lock, so this must not hold it.
    return orderJson(orderId, ignored);
}

size_t OrderStore::commit(const std::vector<long long>& eventIds)
{
    std::lock_guard lock(m_mutex);
    const size_t before = m_feed.size();
    // Ids not on the feed are ignored and an id listed twice counts once, so the result can be
    // smaller than the list.
    std::erase_if(m_feed, [&](const FeedEvent& e) {
        return std::find(eventIds.begin(), eventIds.end(), e.id) != eventIds.end();
    });
    return before - m_feed.size();
}

size_t OrderStore::feedSize() const
{
    std::lock_guard lock(m_mutex);
    return m_feed.size();
}

size_t OrderStore::orderCount() const
{
    std::lock_guard lock(m_mutex);
    return m_orders.size();
}

long long OrderStore::arrive()
{
    std::lock_guard lock(m_mutex);
    QJsonObject order;
    if (!m_orders.empty()) {
        auto it = m_orders.begin();
        // Each arrival adds an order, so the divisor grows too: with orders 10 and 20 loaded, the
        // first arrival copies 10 (0 % 2), the second 20 (1 % 3), the third the first copy (2 %
        // 4). With no orders the new document has just the fields set below.
        std::advance(it, long(m_arrivals % m_orders.size()));
        order = it->second;
    }
    ++m_arrivals;
    const long long orderId = m_nextOrderId++;
    order[QLatin1String("code")] = QStringLiteral("ZR-%1").arg(orderId);
    order[QLatin1String("status")] = QStringLiteral("PAYMENT_APPROVED");
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    order[QLatin1String("date")] = now;
    m_orders[orderId] = order;
    m_feed.push_back({m_nextEventId++, orderId, now.toStdString(), "PAYMENT_APPROVED"});
    sortFeed();
    return orderId;
}

long long OrderStore::cancel(long long orderId, const std::string& status, const std::string& date)
{
    std::lock_guard lock(m_mutex);
    if (!m_orders.count(orderId))
        return 0;
    const std::string when =
        date.empty() ? QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString() : date;
    const long long id = m_nextEventId++;
    m_feed.push_back({id, orderId, when, status});
    // A given date may be older than events already waiting, so the new one can land in the
    // middle.
    sortFeed();
    return id;
}

} // namespace zorusim
