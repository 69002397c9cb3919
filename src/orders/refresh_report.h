#pragma once

#include "hub/feed_parse.h"
#include "orders/feed.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace orders {

// The status line while the hub answers without a list the program can read.
inline constexpr const char* kNoListStatus = "Lista da Zoru com erro!!!";

// What one refresh of the list ended with, announced by the main window (listRefreshed,
// refreshFailed, pollRefreshed) to whatever acts on it: the tray, auto-print, the journal's
// resolution, alarms. Taken when the refresh ended, so a listener never reads tables that a later
// refresh may have changed.
struct RefreshReport {
    enum class Outcome {
        Listed,      // the feed became the list
        NoAnswer,    // the hub did not answer, or answered 500 and above (not 503)
        KeyRefused,  // 403: the hub refused the access key
        Unavailable, // 503
        NoList,      // another status, or a body that is not JSON: the hub is up, the list as it was
        Unreadable,  // a feed that cannot be read into the list (not an array, an entry short of a member)
    };
    Outcome outcome = Outcome::NoAnswer;
    bool gotList() const { return outcome == Outcome::Listed; }

    QDateTime at;                     // when the refresh ended (zclock::now())
    std::vector<FeedEntry> feed;      // the page read, every entry in its order; empty without a list
    int pageSize = 0;                 // entries asked for: a page that full may have more behind it
    std::vector<ListedOrder> pending; // the rows "Pendentes" lets through, with their feed dates
    QString failure;                  // without a list: what went wrong, in the operator's words
    QString cause; // no answer: what failed when it is known (a certificate refused), else empty
};

} // namespace orders
