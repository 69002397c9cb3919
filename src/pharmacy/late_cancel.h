#pragma once

#include "hub/feed_parse.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class FbConnection;

// An order cancelled on the hub after it went to the point of sale or was printed: the most
// expensive moment of the day, as it may be packed and on its way. Told once per order and
// cancellation, whichever counter sees it first.
namespace pos {

// A cancellation the feed carries: the order and the feed entry that says so.
struct FeedCancellation {
    QString orderId;
    QString zoruId;
    QString status; // "CANCELED" or "CANCELLATION_REQUEST"
    // One order and cancellation: what is told once.
    QString key() const { return orderId + QLatin1Char('|') + zoruId; }
};

// The cancellations of a feed page as the list reads them: every "CANCELED" entry, and each
// "CANCELLATION_REQUEST" entry the list keeps (an order with a "CANCELED" entry keeps only those).
// Each order and entry once.
std::vector<FeedCancellation> feedCancellations(const std::vector<FeedEntry>& feed);

// A cancellation to tell: the order was handed off (`sent`) or printed here, at `at`.
struct LateCancellation {
    FeedCancellation cancellation;
    bool sent = false;
    QDateTime at;
    bool timeKnown = true; // false: only the day is known (a printout noted by its day)
};

// When an order was printed in the pharmacy, if it was.
struct PrintedAt {
    QDateTime at;
    bool timeKnown = true;
};

// What the database says of the candidates, in one read.
struct PosLook {
    QHash<QString, QDateTime> sent;    // order id -> hand-off moment, for orders in the point of sale
                                       // that count as sent there
    QHash<QString, PrintedAt> printed; // order id -> printout in the pharmacy's table
    QSet<QString> told;                // keys some counter has told already
};

// Which candidates to tell now, and which are settled for good (told here or by another counter).
// The rest (neither sent nor printed) are looked at again at the next refresh: the order may yet be
// printed or handed off.
struct LateDecision {
    std::vector<LateCancellation> tell;
    QSet<QString> settled;
};
LateDecision
decideLateCancellations(const std::vector<FeedCancellation>& candidates, const PosLook& look,
                        const std::function<std::optional<PrintedAt>(const QString&)>& printedAt);

// The database's side, on the point of sale's connection (outside any open transaction).
// What it knows of the candidates, in one statement: the orders in PEDIDOSWEB that count as sent
// (as the duplicate check reads it) with their latest hand-off, the pharmacy's printouts and the
// cancellations told. The ids are bound values. Without one of the program's tables (a database
// that refused it) its part is left out: nothing counts as told, or printed there. Throws DbError.
PosLook lookUpLateCancellations(FbConnection& c, const std::vector<FeedCancellation>& candidates);
// Notes that this counter (`station`) tells `late`, committed before it is told: true when the note
// is this counter's, false when another counter's was there first (it has told it). Without the
// program's table: true. Throws DbError.
bool claimLateCancellation(FbConnection& c, const LateCancellation& late, const QString& station);

// "O PEDIDO Nº 5531 FOI CANCELADO NA ZORU,\rMAS JÁ FOI ENVIADO PARA O PDV ÀS 14:30.\r..." or the
// printed variant.
QString lateCancellationText(const LateCancellation& c);

} // namespace pos
