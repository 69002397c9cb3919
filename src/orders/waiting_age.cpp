/*
 * Turns feed dates into UTC moments, finds the oldest one among the listed rows and words the wait
 * for display. WaitClock supplies the present for that sum: listed sets or advances its anchor,
 * and now adds the monotonic time elapsed since.
 */
#include "orders/waiting_age.h"

#include <QLatin1Char>
#include <algorithm>

namespace orders {

QDateTime feedMoment(const QString& date)
{
    const QString text = date.trimmed();
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    // Qt also parses a bare date, as midnight, which would invent a wait of hours. Sixteen
    // characters are the least that hold a date, the T and HH:mm.
    if (!t.isValid() || text.size() < 16 || text.at(10) != QLatin1Char('T'))
        return {};
    // Without a zone Qt takes local time; the hub's clock is UTC.
    if (t.timeSpec() == Qt::LocalTime)
        t.setTimeSpec(Qt::UTC);
    return t.toUTC();
}

EntryMoments entryMoments(const std::vector<FeedEntry>& entries)
{
    EntryMoments out;
    out.reserve(qsizetype(entries.size()));
    for (const FeedEntry& e : entries) {
        const QDateTime t = feedMoment(e.date);
        if (t.isValid())
            out.insert(e.id, t);
    }
    return out;
}

std::optional<int> oldestWaitMinutes(const std::vector<ListedOrder>& rows, const EntryMoments& moments,
                                     const QDateTime& now)
{
    std::optional<QDateTime> oldest;
    for (const ListedOrder& r : rows) {
        // Rows whose entry had no readable date are missing from the map and are passed over, not
        // counted as zero.
        const auto it = moments.constFind(r.zoruId);
        if (it != moments.constEnd() && (!oldest || *it < *oldest))
            oldest = *it;
    }
    if (!oldest || !now.isValid())
        return std::nullopt;
    // Division drops the started minute: 119 seconds give 1.
    const qint64 secs = oldest->secsTo(now);
    return int(std::max<qint64>(0, secs / 60));
}

void WaitClock::listed(const EntryMoments& moments, const QDateTime& wall, qint64 mono)
{
    if (!m_anchor.isValid()) {
        m_anchor = wall.toUTC();
        m_anchorMono = mono;
        return;
    }
    std::optional<QDateTime> newest;
    for (const QDateTime& t : moments)
        if (!newest || t > *newest)
            newest = t;
    if (!newest)
        return;
    // If the count stands at 10:10, the newest entry at 10:15 and the wall clock at 10:12, the
    // anchor moves to 10:12. A bound at or behind the count changes nothing, so listing never
    // turns it back.
    const QDateTime bound = std::min(*newest, wall.toUTC());
    if (bound > now(mono)) {
        m_anchor = bound;
        m_anchorMono = mono;
    }
}

QDateTime WaitClock::now(qint64 mono) const
{
    if (!m_anchor.isValid())
        return {};
    return m_anchor.addMSecs(mono - m_anchorMono);
}

QString waitText(int minutes)
{
    constexpr int kHour = 60;
    constexpr int kDay = 24 * kHour;
    minutes = std::max(0, minutes);
    if (minutes < kHour)
        return QStringLiteral("%1 MIN").arg(minutes);
    // 125 minutes give "2 H 05 MIN", 120 just "2 H"; 2879 is still "1 DIA", as days round down.
    if (minutes < kDay) {
        const int rest = minutes % kHour;
        const QString hours = QStringLiteral("%1 H").arg(minutes / kHour);
        return rest == 0 ? hours : hours + QStringLiteral(" %1 MIN").arg(rest, 2, 10, QLatin1Char('0'));
    }
    const int days = minutes / kDay;
    return days == 1 ? QStringLiteral("1 DIA") : QStringLiteral("%1 DIAS").arg(days);
}

QString waitingTooLongText(int minutes)
{
    return QStringLiteral("HÁ PEDIDO ESPERANDO HÁ ") + waitText(minutes);
}

} // namespace orders
