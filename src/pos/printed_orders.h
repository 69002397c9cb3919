#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

// The orders this workstation has printed by itself, kept in a file beside the settings file so
// that none is printed twice, also across restarts. A record is made durable before its printout
// starts and taken back when the printer refuses it: a crash in between costs at most one
// printout, never a second one.
namespace pos {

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

    // Adds (or takes back) one order and writes the file durably before returning; records older
    // than kKeptDays go. False, with the reason in `why`, when the file cannot be written (the
    // record in memory is then as before).
    bool add(const QString& orderId, const QDate& today, QString& why);
    bool remove(const QString& orderId, const QDate& today, QString& why);

    // The ids to print now: each once, in the order given, none already printed.
    QStringList toPrint(const QStringList& pendingOrderIds) const;

private:
    bool save(const QHash<QString, QDate>& records, const QDate& today, QString& why);

    QString m_path;
    bool m_loaded = false;
    QHash<QString, QDate> m_printed; // order id -> the day it was printed
};

} // namespace pos
