#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class MemTable;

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

// The cancellations of the last rebuild, read from its two tables: the "CANCELED" entries kept
// apart and the "CANCELLATION_REQUEST" rows of the list, whatever filter the list shows. The
// tables are only read.
std::vector<FeedCancellation> feedCancellations(const MemTable& list, const MemTable& cancelled);

// A cancellation to tell: the order was handed off (`sent`) or printed here, at `at`.
struct LateCancellation {
    FeedCancellation cancellation;
    bool sent = false;
    QDateTime at;
    bool timeKnown = true; // false: only the day is known (a printout noted by its day)
};

// What the database says of the candidates, in one read.
struct PosLook {
    QHash<QString, QDateTime> sent; // order id -> hand-off moment, for orders in the point of sale
                                    // not cancelled there
    QSet<QString> told;             // keys some counter has told already
};

// When an order was printed here, if it was.
struct PrintedAt {
    QDateTime at;
    bool timeKnown = true;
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

// "O PEDIDO Nº 5531 FOI CANCELADO NA ZORU,\rMAS JÁ FOI ENVIADO PARA O PDV ÀS 14:30.\r..." or the
// printed variant.
QString lateCancellationText(const LateCancellation& c);

} // namespace pos
