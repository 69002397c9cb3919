#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class FbConnection;
class FbStatement;

// What the counters of one pharmacy share through the suite's database, in tables of the
// program's own: who printed which order (one row per order, the claim that makes a printout
// happen once in the pharmacy) and when each counter last got a list from the hub (one row per
// counter). Every moment is the counter's own clock.
namespace pos {

// An order printed (or being printed) in the pharmacy: by which counter, since when.
struct PrintedIn {
    QString station;
    QDateTime moment;
    bool printed = false; // false: claimed, the printout under way
};

// One refresh's business with the pharmacy's tables, done in one statement.
struct RoundRequest {
    // At most this many claims and this many printouts per round (a feed page holds at most 20).
    static constexpr int kSlots = 20;

    QString station;
    QDateTime now;
    int intervalSecs = 35;
    QStringList claims;                         // orders this counter would print now
    QList<QPair<QString, QDateTime>> printouts; // orders it printed, not yet in the table
};

struct RoundAnswer {
    QStringList claimed;              // the claims won: print these
    QHash<QString, PrintedIn> others; // the claims refused: another counter has them
    int activeStations = 0;           // counters whose last list is within three of their intervals
};

// A claim not made a printout within this many seconds is another counter's to take.
inline constexpr int kClaimTakeoverSecs = 120;

// A counter as the pharmacy last saw it.
struct StationSeen {
    QString station;
    QDateTime lastList;
    int intervalSecs = 0;
    // Not refreshed for more than three of its own intervals.
    bool silentAt(const QDateTime& now) const;
};

// "SEM ATUALIZAR DESDE HH:MM" for a silent counter, "Atualizando" for one that is not.
QString stationStateText(const StationSeen& seen, const QDateTime& now);

// What a counter loading an order learns of the others: another counter that loaded it lately,
// and the hand-off that sent it, when there was one.
struct OrderWatch {
    QString openedBy; // the counter that loaded it last within kOpenedWithinSecs (empty: none)
    QDateTime openedAt;
    QString sentBy;   // the counter that handed it off (empty: not sent, or by a program that did not say)
    QDateTime sentAt; // valid when it was handed off
};

// Another counter's load counts for this long; each counter's own records are kept for a day.
inline constexpr int kOpenedWithinSecs = 600;

// "ENVIADO PARA O PDV POR <ESTAÇÃO> ÀS HH:MM" once sent, otherwise "PEDIDO ABERTO TAMBÉM EM
// <ESTAÇÃO> HÁ N MIN"; empty when there is nothing to say.
QString watchLine(const OrderWatch& watch, const QDateTime& now);

class PharmacyLedger {
public:
    explicit PharmacyLedger(FbConnection& connection);
    ~PharmacyLedger();
    PharmacyLedger(const PharmacyLedger&) = delete;
    PharmacyLedger& operator=(const PharmacyLedger&) = delete;

    // Makes the program's tables that are missing (see data/own_schema.h). False when the database
    // lacks them still (the program may not add tables there). Throws DbError.
    bool prepareTables();

    // Records this counter's refresh, claims what it would print, records what it printed: one
    // statement, committed before it returns. Throws DbError; then nothing of it is recorded.
    RoundAnswer round(const RoundRequest& request);

    // Gives back this counter's claim of an order it could not print, so another prints it.
    void release(const QString& station, const QString& orderId);

    // Records that this counter loaded the order now and tells who else did and whether it was
    // sent: one statement, committed before it returns; nothing where the database would not take
    // the table. Throws DbError.
    OrderWatch opened(const QString& station, const QString& orderId, const QDateTime& now);

    // The order's printout in the pharmacy, when there is one (claimed or printed).
    bool printedIn(const QString& orderId, PrintedIn& out);

    // The counters seen since the moment, by name.
    QList<StationSeen> stationsSince(const QDateTime& since);

private:
    FbConnection& m_connection;
    std::unique_ptr<FbStatement> m_round;  // prepared once per attachment: a round is one trip
    std::unique_ptr<FbStatement> m_opened; // the same for a load
};

} // namespace pos
