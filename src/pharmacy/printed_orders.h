#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The orders this workstation knows were printed by themselves in the pharmacy, kept in a file
// beside the settings file so that none is printed twice, also across restarts and while the
// pharmacy's database cannot be reached: its own printouts, and those of other counters it has
// learned of. A printout of its own that the pharmacy's table does not hold yet is "unshared"
// until the table has taken it.
namespace pos {

struct Printout {
    QDateTime moment;
    QString station;       // empty in records written before counters had names
    bool unshared = false; // printed here, not yet in the pharmacy's table
};

class PrintedOrders {
public:
    // Records older than this are dropped at the next write.
    static constexpr int kKeptDays = 30;

    // The file beside the settings file.
    PrintedOrders();
    explicit PrintedOrders(QString path);

    const QString& path() const { return m_path; }

    // Reads the file; a missing one is an empty record. False when the file is there but cannot
    // be read: then nobody knows what was printed, so nothing may be printed by itself, and the
    // file is never written over.
    bool load();
    bool contains(const QString& orderId) const;
    bool find(const QString& orderId, Printout& out) const;

    // Adds (or takes back) one order and writes the file durably before returning; records older
    // than kKeptDays go. False, with the reason in `why`, when the file cannot be written (the
    // record in memory is then as before).
    bool add(const QString& orderId, const QDate& today, QString& why);
    bool remove(const QString& orderId, const QDate& today, QString& why);
    // Adds several records at once (one write); an order already recorded keeps its record.
    bool add(const QHash<QString, Printout>& records, const QDate& today, QString& why);
    bool add(const QString& orderId, const Printout& record, QString& why);
    // The pharmacy's table holds these now.
    bool markShared(const QStringList& orderIds, const QDate& today, QString& why);
    // This workstation's printouts the pharmacy's table does not hold yet, oldest first.
    QList<QPair<QString, QDateTime>> unshared(int most) const;

    // The ids to print now: each once, in the order given, none already printed.
    QStringList toPrint(const QStringList& pendingOrderIds) const;

private:
    bool save(const QHash<QString, Printout>& records, const QDate& today, QString& why);

    QString m_path;
    bool m_loaded = false;
    QHash<QString, Printout> m_printed; // by order id
};

} // namespace pos
