/*
 * Keeps order documents between feed refreshes, so that an order is read again when it is new,
 * announced differently, too old or failed its last read. plan() records the current announcements
 * and returns the ids to read; store() or readFailed() then takes each result, and trim() brings
 * the cache back within its limits. store() stamps entries with the announcements of the latest
 * plan(), so it must follow it. m_bytes is a running sum of bytes() over m_kept, adjusted on each
 * insert and removal.
 */
#include "orders/document_cache.h"

#include "common/clock.h"
#include "common/text.h"

#include <QSet>
#include <algorithm>

namespace orders {

namespace {

// What a kept document costs beyond its texts: the hash node, the strings' headers.
constexpr qint64 kOverheadBytes = 256;

qint64 textBytes(const QString& s)
{
    return qint64(s.size()) * qint64(sizeof(QChar));
}

} // namespace

qint64 DocumentCache::Kept::bytes() const
{
    return kOverheadBytes + textBytes(announcement) + textBytes(extras.code) + textBytes(extras.total) +
           textBytes(extras.marketplace) + textBytes(json);
}

QHash<QString, QString> announcements(const std::vector<FeedEntry>& entries)
{
    // Separators no feed text holds in practice; an order listed once per status is announced by
    // all its entries, so a new status of it is a new announcement.
    QHash<QString, QString> out;
    for (const FeedEntry& e : entries) {
        QString& a = out[e.orderId];
        a += e.id + QChar(0x1f) + e.status + QChar(0x1f) + e.date + QChar(0x1e);
    }
    return out;
}

void DocumentCache::setMaxAgeMinutes(int minutes)
{
    m_maxAgeMinutes = std::max(0, minutes);
}

bool DocumentCache::expired(const Kept& k, qint64 nowMs) const
{
    // Widened before multiplying, as 35792 minutes in milliseconds already overflow 32 bits. A
    // maximum age of 0 makes each entry expired at once.
    return nowMs - k.readAtMs >= qint64(m_maxAgeMinutes) * 60 * 1000;
}

void DocumentCache::drop(const QString& orderId)
{
    const auto it = m_kept.constFind(orderId);
    if (it == m_kept.constEnd())
        return;
    m_bytes -= it->bytes();
    m_kept.erase(it);
}

QStringList DocumentCache::plan(const std::vector<FeedEntry>& entries, const QString& endpoint)
{
    if (endpoint != m_endpoint) {
        // Another hub, or the other endpoint pair: the same order id is another order.
        clear();
        m_endpoint = endpoint;
    }
    m_announced = announcements(entries);
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (m_announced.contains(it.key())) {
            ++it;
        } else {
            m_bytes -= it->bytes();
            it = m_kept.erase(it);
        }
    }

    const qint64 now = zclock::monotonicMsecs();
    QStringList toRead;
    QSet<QString> seen;
    for (const FeedEntry& e : entries) {
        if (seen.contains(e.orderId))
            continue;
        seen.insert(e.orderId);
        const auto k = m_kept.constFind(e.orderId);
        if (k == m_kept.constEnd() || k->announcement != m_announced.value(e.orderId) || k->lastReadFailed ||
            expired(*k, now))
            toRead << e.orderId;
    }
    return toRead;
}

void DocumentCache::store(const QString& orderId, const OrderExtras& extras, const QString& json)
{
    // Inserting over an existing key would replace the entry without taking its bytes off the sum.
    drop(orderId);
    // A status that changes during the read differs from this announcement at the next plan, which
    // then asks for the order again.
    Kept k{m_announced.value(orderId), extras, json, zclock::monotonicMsecs(), zclock::now(), false};
    // Counted before the move below empties the strings.
    m_bytes += k.bytes();
    m_kept.insert(orderId, std::move(k));
}

void DocumentCache::readFailed(const QString& orderId)
{
    const auto it = m_kept.find(orderId);
    if (it == m_kept.end())
        return;
    if (expired(*it, zclock::monotonicMsecs()))
        drop(orderId);
    else
        it->lastReadFailed = true; // kept entries stay the old ones: the next refresh tries again
}

void DocumentCache::trim()
{
    if (m_kept.size() <= m_limits.documents && m_bytes <= m_limits.bytes)
        return;
    // Ids are copied out first, because dropping entries while walking the hash would disturb the
    // walk. With 3 kept and a limit of 2, the oldest read goes.
    std::vector<std::pair<qint64, QString>> byAge;
    byAge.reserve(size_t(m_kept.size()));
    for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
        byAge.emplace_back(it->readAtMs, it.key());
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [at, id] : byAge) {
        if (m_kept.size() <= m_limits.documents && m_bytes <= m_limits.bytes)
            break;
        drop(id);
    }
}

// The pointer leads into the hash, so use it before the next call that changes the cache.
const DocumentCache::Kept* DocumentCache::find(const QString& orderId) const
{
    const auto it = m_kept.constFind(orderId);
    return it == m_kept.constEnd() ? nullptr : &*it;
}

QString DocumentCache::staleNote(const QString& orderId) const
{
    const Kept* k = find(orderId);
    if (!k || !k->lastReadFailed)
        return {};
    return QStringLiteral("Código, canal e total lidos às %1: a última leitura do pedido na Zoru falhou.")
        .arg(timeText(k->readAt.time()));
}

void DocumentCache::clear()
{
    m_kept.clear();
    m_announced.clear();
    m_bytes = 0;
}

} // namespace orders
