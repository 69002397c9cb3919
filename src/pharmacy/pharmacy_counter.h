#pragma once

#include "pharmacy/late_cancel.h"
#include "pharmacy/pharmacy_ledger.h"
#include "pharmacy/printed_orders.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FbConnection;
struct OrderRead;

// This counter among the pharmacy's counters: after every refresh that got a list, one round with
// the pharmacy's tables (its heartbeat, the claims of what it would print by itself, the printouts
// the tables do not hold yet), then the printouts of the orders it won. When the database cannot be
// reached the round is skipped: the counter prints what it has not seen printed anywhere (never a
// printout missed) and records it in its own file, shared with the tables once they answer again.
// No windows here: the main window's handler reads the list, calls run() and shows the messages.
namespace pos {

// The width of the tables' order id columns: an order whose id is longer is left out of the
// pharmacy's round (told once), never failing the round.
inline constexpr int kOrderIdChars = 100;
// A cancellation noticed at one counter and not acknowledged within this long (or within its
// polling interval, when longer) is shown at every counter.
inline constexpr int kEscalateAfterSecs = 60;
bool fitsTables(const QString& orderId);

// The line a printout by "Imprimir Pedido" gains when the order was printed before in the pharmacy.
QString secondCopyLine(const PrintedIn& before);

struct CounterPorts {
    // Opens the connection to the suite's database; false when it cannot be reached.
    std::function<bool(FbConnection&)> openDatabase;
    // The hub's answers for the orders (throws when the hub is busy or gone).
    std::function<std::vector<OrderRead>(const QStringList& orderIds)> readOrders;
    // Prints the lines on the default printer; throws ZoruError when the printer refuses them.
    // False when the printer did not come back within its bound and the job was left running.
    std::function<bool(const QStringList& lines)> print;
    // Which counter this is in the pharmacy's tables; empty: thisCounterIdentity().
    QString counterId;
};

struct RefreshFacts {
    QStringList pending;    // the order ids the refresh listed as pending, in list order
    bool autoPrint = false; // "autoimprimir"
    QString station;        // "estacao"
    int intervalSecs = 35;  // "timerapi"
    QString clockCaption;   // the clock label, the printout's stamp
};

struct RoundOutcome {
    QStringList messages; // for the operator, shown once the round has ended
    bool databaseAnswered = false;
    int activeStations = -1;  // -1: not known this round
    QStringList printed;      // the orders printed in this round
    int sameNameCounters = 0; // other live counters showing this counter's station name
};

class PharmacyCounter {
public:
    // `localFile` empty: the file beside the settings file.
    explicit PharmacyCounter(CounterPorts ports, QString localFile = QString());
    ~PharmacyCounter();
    PharmacyCounter(const PharmacyCounter&) = delete;
    PharmacyCounter& operator=(const PharmacyCounter&) = delete;

    // After a refresh that got a list.
    RoundOutcome run(const RefreshFacts& facts);

    // Where and when the order was printed by itself in the pharmacy: the table, or this counter's
    // own file when the table cannot be reached. False when neither knows of a printout.
    bool printedInPharmacy(const QString& orderId, PrintedIn& out);

    // After a printout by "Imprimir Pedido": the order counts as printed for its cancellation (the
    // pharmacy's table, when it can be reached); auto-print still prints it.
    void printedByHand(const QString& orderId, const QString& station);

    // The cancellations to show now, at each refresh whose page holds some or while some are
    // open here (`shownHere`, by key; only these and the page's are looked at): those of orders sent to the
    // point of sale or printed in the pharmacy (the table, or this counter's own file) are noted in the
    // pharmacy's table first (idempotently), then every note not acknowledged yet is read: this counter's own
    // are due at once, another's once it has waited max(intervalSecs, kEscalateAfterSecs) by the server's
    // clock. `open` holds every one not acknowledged, so an alert acknowledged elsewhere can be closed here.
    // Nothing when the database cannot be reached: asked again at the next refresh.
    std::optional<LateDecision> lateCancellations(const std::vector<FeedCancellation>& candidates,
                                                  const QString& station, int intervalSecs = 35,
                                                  const QSet<QString>& shownHere = {});
    // A person pressed Ok on the cancellation (`FeedCancellation::key()`) here: closed everywhere.
    // False when the database cannot be reached (to be tried again).
    bool acknowledgeCancellation(const QString& key, const QString& station);
    // Records that this counter loaded the order and gives the line the details panel shows about
    // the other counters (watchLine); empty when there is nothing to say or the database cannot
    // be reached within its bound.
    QString orderOpened(const QString& station, const QString& orderId);

    // The counters seen in the last `days` days (empty when the database cannot be reached).
    QList<StationSeen> stations(int days = 7);

private:
    // The round's steps, in their order: this counter's file read, the round with the pharmacy's
    // tables, the printouts of what it won, the claims not printed given back, the word for the
    // operator.
    struct Round;
    Round startRound(const RefreshFacts& facts);
    void shareRound(Round& r, const RefreshFacts& facts);
    void printWon(Round& r, const RefreshFacts& facts);
    // False when the rest waits for the next refresh.
    bool printOne(Round& r, const RefreshFacts& facts, const OrderRead& read);
    // The record made before the paper: this counter's file, or its claim confirmed.
    enum class BeforePaper { Print, Skip, Stop };
    BeforePaper beforePaper(Round& r, const QString& orderId, const Printout& mine);
    // The printout recorded here and shared; false when this counter's file could not take it.
    bool recordPrinted(Round& r, const RefreshFacts& facts, const QString& orderId, const Printout& mine);
    void releaseUnprinted(Round& r);
    void endRound(Round& r);

    // Notes each cancellation to tell in the pharmacy's table, this counter's own notes in `mine`;
    // false when the database was lost.
    bool noteLateCancellations(FbConnection& c, const std::vector<LateCancellation>& tell,
                               const QString& station, std::vector<LateCancellation>& mine);

    PharmacyLedger* ledger();
    FbConnection* connection();
    void lost();
    QString printFailureMessage(const QString& orderId, const QString& why) const;
    QString counterId() const;
    // The ids the tables can hold; each other one told once in `messages`.
    QStringList fitting(const QStringList& orderIds, QStringList& messages);

    CounterPorts m_ports;
    QString m_localFile;
    std::unique_ptr<FbConnection> m_connection;
    std::unique_ptr<PharmacyLedger> m_ledger;
    bool m_tablesReady = false;
    bool m_failing = false; // one word per failure period, not one per order and refresh
    QSet<QString> m_toldTooLong;
    // Acknowledgements whose failed write is in the log already: one line until it is written.
    QSet<QString> m_ackFailureLogged;
};

} // namespace pos
