#pragma once

#include "pharmacy/late_cancel.h"
#include "pharmacy/pharmacy_ledger.h"
#include "pharmacy/printed_orders.h"

#include <QDateTime>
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
    int activeStations = -1; // -1: not known this round
    QStringList printed;     // the orders printed in this round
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

    // The cancellations on the feed to tell now, after a refresh whose page holds some: those of
    // orders sent to the point of sale or printed in the pharmacy (the table, or this counter's
    // own file), each noted in the pharmacy's table before it is told, so the counter whose note
    // commits tells it and no other. One read with the database, and one note per cancellation to
    // tell. Nothing when the database cannot be reached: asked again at the next refresh.
    std::optional<LateDecision> lateCancellations(const std::vector<FeedCancellation>& candidates,
                                                  const QString& station);
    // Records that this counter loaded the order and gives the line the details panel shows about
    // the other counters (watchLine); empty when there is nothing to say or the database cannot
    // be reached within its bound.
    QString orderOpened(const QString& station, const QString& orderId);

    // The counters seen in the last `days` days (empty when the database cannot be reached).
    QList<StationSeen> stations(int days = 7);

private:
    PharmacyLedger* ledger();
    FbConnection* connection();
    void lost();
    QString printFailureMessage(const QString& orderId, const QString& why) const;

    CounterPorts m_ports;
    QString m_localFile;
    std::unique_ptr<FbConnection> m_connection;
    std::unique_ptr<PharmacyLedger> m_ledger;
    bool m_tablesReady = false;
    bool m_failing = false; // one word per failure period, not one per order and refresh
};

} // namespace pos
