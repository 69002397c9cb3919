#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "orders/feed.h"

// How long the waiting orders have waited, from the moment of their feed entries.
namespace orders {

// The moment a feed "date" names, read whole with its zone (the hub's end in "Z": UTC); a date
// without a zone is taken as UTC as well. Invalid for a text that is no date and time.
QDateTime feedMoment(const QString& date);

// The moment of each entry whose date can be read, by its feed entry id.
EntryMoments entryMoments(const std::vector<FeedEntry>& entries);

// Whole minutes the oldest of `rows` has waited at `now`; none when no row has a moment. A moment
// ahead of `now` (a workstation clock behind the hub's) counts as no wait.
std::optional<int> oldestWaitMinutes(const std::vector<ListedOrder>& rows, const EntryMoments& moments,
                                     const QDateTime& now);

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
