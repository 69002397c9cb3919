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
// expensive moment of the day, as it may be packed and on its way. Settled only when a person has
// acknowledged it at some counter: noticed (the table's note), shown, acknowledged, each state
// written on the database server's clock and idempotently (keyed by order and feed entry), so a
// lost answer or a killed program leaves the alert due, never silently settled.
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
    // As the table's read found it: the counter whose note it is, and whether it is due here only
    // because nobody acknowledged it in time (another counter's note, escalated to every counter).
    QString notedBy;
    bool escalated = false;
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
    QSet<QString> told;                // keys with a note already (whatever its state)
    QSet<QString> acknowledged;        // keys a person has acknowledged (or an older version told)
};

// Which candidates to note now (`tell`: sent or printed, not noted yet), and which are settled for
// good (acknowledged). The rest (neither sent nor printed) are looked at again at the next
// refresh: the order may yet be printed or handed off. After the table's read (PharmacyCounter),
// `tell` is what this counter shows now and `open` every cancellation not acknowledged yet.
struct LateDecision {
    std::vector<LateCancellation> tell;
    QSet<QString> settled;
    QSet<QString> open;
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
// Notes that this counter (`station`, `counterId`) noticed `late`, committed before it is shown:
// true when the note is this counter's, false when another counter's was there first. Writing it
// twice is harmless. Without the program's table: true. Throws DbError.
bool noteLateCancellation(FbConnection& c, const LateCancellation& late, const QString& station,
                          const QString& counterId);

#ifdef ZORU_TEST_HOOKS
// Called at "note-commit": the note written, right before its commit.
extern std::function<void(const char*)> lateCancelStepForTests;
#endif

// Of the cancellations `keys` (those of the page, and those open on this counter's screen), the
// ones not acknowledged yet, in one transaction: each with whether this counter is to show it now
// (its own note, or another counter's older than `escalateSecs` by the server's clock); those
// shown are marked so (where, when). Without the program's table: nothing. Throws DbError.
struct OpenCancellations {
    std::vector<LateCancellation> due;
    QSet<QString> open;
    bool states = true; // false: a table the database would not widen, which keeps no states
};
OpenCancellations readOpenCancellations(FbConnection& c, const QSet<QString>& keys, const QString& station,
                                        const QString& counterId, int escalateSecs);

// A person acknowledged it at this counter: closed everywhere. Idempotent. False when the table
// keeps no states (nothing to write). Throws DbError.
bool acknowledgeLateCancellation(FbConnection& c, const FeedCancellation& cancellation,
                                 const QString& station);

// An order and feed entry back from a key.
FeedCancellation cancellationFromKey(const QString& key);

// "O PEDIDO Nº 5531 FOI CANCELADO NA ZORU,\rMAS JÁ FOI ENVIADO PARA O PDV ÀS 14:30.\r..." or the
// printed variant.
QString lateCancellationText(const LateCancellation& c);

} // namespace pos
