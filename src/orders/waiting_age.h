#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "common/clock.h"
#include "orders/feed.h"

// How long the waiting orders have waited, from the moment of their feed entries.
namespace orders {

// The moment a feed "date" names, read whole with its zone (the hub's end in "Z": UTC); a date
// without a zone is taken as UTC as well. Invalid for a text that is no date and time.
QDateTime feedMoment(const QString& date);

// The moment of each entry whose date can be read, by its feed entry id.
EntryMoments entryMoments(const std::vector<FeedEntry>& entries);

// Whole minutes the oldest of `rows` has waited at `now` (a WaitClock's); none when no row has a
// moment or `now` is invalid. A moment ahead of `now` counts as no wait.
std::optional<int> oldestWaitMinutes(const std::vector<ListedOrder>& rows, const EntryMoments& moments,
                                     const QDateTime& now);

// The hub's present moment as the waits count it. This workstation's clock is read at the first
// list and from then on carried by the monotonic clock, so setting the clock back or forward later
// makes no order older or younger. A listed entry newer than that count (the monotonic clock stood
// still through a suspend, or a clock behind at the first list was put right since) moves the count
// up to it, never past this workstation's clock: an entry's moment is the hub's past, so the count
// only comes nearer the hub's present and raises no alarm of its own.
class WaitClock {
public:
    // A refresh listed the entries of `moments`, at `wall` on this workstation's clock and `mono`
    // on the monotonic one.
    void listed(const EntryMoments& moments, const QDateTime& wall = zclock::now(),
                qint64 mono = zclock::monotonicMsecs());
    // The moment the waits are counted to; invalid before the first list.
    QDateTime now(qint64 mono = zclock::monotonicMsecs()) const;

private:
    QDateTime m_anchor; // the count at m_anchorMono
    qint64 m_anchorMono = 0;
};

// Whether an order that has waited `minutes` waits too long for a limit of `limitMinutes`.
inline bool waitsTooLong(std::optional<int> minutes, int limitMinutes)
{
    return minutes && *minutes > limitMinutes;
}

// A wait as a person says it: "14 MIN", "2 H 05 MIN", "2 H", "1 DIA", "3 DIAS" (whole days once
// it passes a day: the minutes no longer matter).
QString waitText(int minutes);

// The popup's line for an order that waits too long: "HÁ PEDIDO ESPERANDO HÁ 14 MIN".
QString waitingTooLongText(int minutes);

} // namespace orders
