#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class FbConnection;
class ZoruError;

namespace pos {

struct PosOrder;

// The rule for a row of an order already in PEDIDOSWEB: it counts as sent, and so refuses another
// hand-off of that order, unless the point of sale marked it cancelled ('Y'; blanks after it
// ignored, as the server compares) or left CANCELADO empty (NULL), which a comparison with 'Y'
// does not take as different. The hand-off's duplicate check and the history both ask this.
bool countsAsSent(const QVariant& cancelado);

// True when the error says another transaction holds or has just changed the same row.
bool isLockConflict(const ZoruError& e);

// Writes the point of sale's rows and the program's table of hand-offs through one connection;
// the statements are prepared at first use and kept.
class PosWriter {
public:
    // `station`: this counter's name, kept with each order it hands off (empty: none).
    explicit PosWriter(FbConnection& connection, QString station = QString());
    ~PosWriter();
    PosWriter(const PosWriter&) = delete;
    PosWriter& operator=(const PosWriter&) = delete;

    FbConnection& connection() { return m_connection; }
    // True when PEDIDOSWEB holds a row of that order that counts as sent. Throws DbError.
    bool alreadySent(const QString& orderId);
    // Writes the order row and its item rows in the connection's open transaction; returns the
    // CODIGO the order row received. Throws DbError.
    qint64 write(const PosOrder& order);

    // The program's own table of hand-offs (data/own_tables.cpp, brought up to date on first use):
    // one row per order id, locked by the transaction that hands the order off, so two
    // workstations never write one order at once, and marked with the hand-off that wrote it.
    // Where the database refuses to create it, lock and mark do nothing and the mark reads empty.
    void prepareHandOffTable();
    // Takes the order's row lock in the open transaction; waits at most the connection's lock
    // time-out. Throws DbError (a lock conflict when another workstation holds or just used it).
    void lock(const QString& orderId);
    // The mark of the hand-off whose rows are committed for that order (empty when none).
    QString writtenMark(const QString& orderId);
    // Marks the order as written by that hand-off, and by this counter, in the open transaction.
    void mark(const QString& orderId, const QString& token, qint64 code);

private:
    struct Statements;
    FbConnection& m_connection;
    std::unique_ptr<Statements> m_cmd;
    QString m_station;
    bool m_handOffTableReady = false;
    bool m_hasHandOffTable = false;
    bool m_hasStationColumn = false; // a table the database would not complete lacks it
};

#ifdef ZORU_TEST_HOOKS
// Runs between an order row and its items (where another workstation may write).
extern std::function<void()> afterOrderRowForTests;
#endif

} // namespace pos
