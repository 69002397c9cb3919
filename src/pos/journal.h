#pragma once

#include "pos/handoff.h"

#include <QString>
#include <QStringList>
#include <vector>

// The write-ahead journal of the hand-off: before the hub is asked to take an order off its feed,
// the rows to write and the feed entry to commit are made durable here, one file per order. An
// entry goes only once its rows are committed in the point-of-sale database, or once the hub
// certainly did not act. Whatever happens in between (no answer, the database gone, the program
// killed), the entry is there to be resolved.
namespace pos {

struct JournalEntry {
    QString token;     // this hand-off's own mark, also stored with its rows in the database
    QString zoruId;    // the feed entry to commit
    PosOrder order;    // the rows to write
    QString createdAt; // when the hand-off began (ISO 8601, local time)
    QString lastError; // why its last resolution failed (empty until one did)
    QString file;      // where it lives (not stored)

    QString orderId() const { return order.orderId; }
};

class Journal {
public:
    // The folder beside the settings file.
    Journal();
    explicit Journal(QString folder);

    const QString& folder() const { return m_folder; }

    // A new entry for an order about to be handed off (a fresh token).
    static JournalEntry newEntry(const QString& zoruId, const PosOrder& order);

    // Writes the entry (replacing the order's earlier one) and syncs file and folder before
    // returning. Throws ConversionError with the reason when that cannot be done.
    void put(JournalEntry& entry);
    // Removes the entry and syncs the folder. Throws ConversionError when it cannot.
    void remove(const JournalEntry& entry);

    struct Contents {
        std::vector<JournalEntry> entries; // oldest first
        QStringList setAside;              // damaged files moved aside by this read (their new names)
    };
    // Reads every entry. A file that cannot be read as an entry is renamed aside (never over an
    // existing file) so the others go on; the old single recovery file, when found, is turned
    // into entries first.
    Contents load();

    // Every well-formed entry, oldest first, for a window that only shows them: nothing is moved,
    // renamed or imported (a damaged file is skipped, the old recovery file left to load()).
    std::vector<JournalEntry> peek() const;

    // How many entries wait, without reading them.
    int count() const;

private:
    QString m_folder;
    QString entryPath(const QString& orderId) const;
    void importLegacy(Contents& out);
    // Reads the folder's entries; the damaged files' paths go to `damaged` when asked for.
    std::vector<JournalEntry> readEntries(QStringList* damaged) const;
};

// The old recovery file of kept orders (a JSON array), turned into journal entries at the first read.
QString legacyRecoveryFile();

} // namespace pos
