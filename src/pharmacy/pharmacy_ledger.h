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
// counter). Every moment these tables compare or stamp is the database server's clock
// (CURRENT_TIMESTAMP in the statement), never a counter's; a counter is known by its identity
// (counter_identity.h), its station name is for people.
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
    int intervalSecs = 35;
    QStringList claims; // orders this counter would print now
    // Orders it printed, not yet in the table, with the moment this counter recorded (kept for
    // display only); an invalid moment is the server's now.
    QList<QPair<QString, QDateTime>> printouts;
    QString counterId; // this counter's identity; empty: the station name stands for it
    QString token;     // the claims' lease token of this round; empty: one is made
};

struct RoundAnswer {
    QStringList claimed;              // the claims won: print these
    QHash<QString, PrintedIn> others; // the claims refused: another counter has them
    int activeStations = 0;           // counters whose last list is within three of their intervals
    int sameName = 0;                 // other live counters showing this counter's station name
    QString token;                    // the lease token of the claims won
    QDateTime serverNow;              // the database server's clock at the round
};

// A claim's lease: not confirmed or renewed within this many seconds (the server's clock), it is
// another counter's to take. Longer than the printer's bound, so a confirmed claim outlives its
// printout.
inline constexpr int kClaimTakeoverSecs = 120;

// A counter as the pharmacy last saw it.
struct StationSeen {
    QString station;
    QDateTime lastList; // the server's clock
    int intervalSecs = 0;
    QString counterId;       // empty: an older version's row, known by its name only
    QDateTime serverNow;     // the server's clock when read
    bool nameShared = false; // another counter seen in the same read shows the same name
    // Not refreshed for more than three of its own intervals.
    bool silentAt(const QDateTime& now) const;
};

// "SEM ATUALIZAR DESDE HH:MM" for a silent counter, "Atualizando" for one that is not; " - NOME
// REPETIDO EM OUTRO BALCÃO" after either when another counter shows the same name.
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

    // Right before the printer: true when the claim of `orderId` under `token` is still this
    // round's, and then its lease and those of the round's other claims are renewed, in one
    // statement. False when it expired and another counter took it. Throws DbError.
    bool confirm(const QString& orderId, const QString& token);

    // Gives back this round's claim of an order it could not print, so another prints it.
    void release(const QString& orderId, const QString& token);

    // Records that this counter loaded the order now and tells who else did and whether it was
    // sent: one statement, committed before it returns; nothing where the database would not take
    // the table. `serverNow` gets the server's clock. Throws DbError.
    OrderWatch opened(const QString& station, const QString& orderId, QDateTime* serverNow = nullptr);

    // Records a printout by "Imprimir Pedido" where the table has no row for the order yet, so
    // it counts as printed for its cancellation; auto-print still claims it. Throws DbError.
    void printedByHand(const QString& orderId, const QString& station, const QString& counterId);

    // The order's printout in the pharmacy, when there is one (claimed or printed; `printed` only
    // for a printout by itself).
    bool printedIn(const QString& orderId, PrintedIn& out);

    // The counters seen in the last `days` days by the server's clock, by name; two counters of
    // one name are two rows, each marked nameShared.
    QList<StationSeen> stationsSeen(int days = 7);

private:
    FbConnection& m_connection;
    std::unique_ptr<FbStatement> m_round;   // prepared once per attachment: a round is one trip
    std::unique_ptr<FbStatement> m_opened;  // the same for a load
    std::unique_ptr<FbStatement> m_confirm; // and for the check before each printout
};

} // namespace pos
