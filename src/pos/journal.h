#pragma once

#include "pos/handoff.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The write-ahead journal of the hand-off: before the hub is asked to take an order off its feed,
// the rows to write and the feed entry to commit are made durable here, one file per order. An
// entry goes only once its rows are committed in the point-of-sale database, or once the hub
// certainly did not act. Whatever happens in between (no answer, the database gone, the program
// killed), the entry is there to be resolved.
namespace pos {

struct JournalEntry {
    QString token;        // this hand-off's own mark, also stored with its rows in the database
    QString zoruId;       // the feed entry to commit
    PosOrder order;       // the rows to write
    QString createdAt;    // when the hand-off began (ISO 8601, local time)
    QString lastError;    // why its last resolution failed (empty until one did)
    bool refused = false; // the hub refused the operator's commit (4xx): it may still be on the feed
    QString file;         // where it lives (not stored)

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

    // Writes the entry and syncs file and folder before returning. The order's file is a slot:
    // it is written only when free or holding this very entry (its token), never over another
    // hand-off's entry or a file that cannot be read. Throws ConversionError with the reason when
    // that cannot be done.
    void put(JournalEntry& entry);
    // Removes the entry and syncs the folder, only while the order's file holds this entry (its
    // token): another hand-off's entry there is left alone. Throws ConversionError when it cannot.
    void remove(const JournalEntry& entry);

    // What the order's file holds: nothing, an entry, or a file that cannot be read now (`why`).
    struct Found {
        bool exists = false;
        bool readable = false;
        JournalEntry entry;
        QString why;
    };
    Found find(const QString& orderId) const;

    struct Contents {
        std::vector<JournalEntry> entries; // oldest first
        QStringList setAside;              // damaged files moved aside by this read (their new names)
        QStringList unreadable;            // files that cannot be read now, left where they are
    };
    // Reads every entry. A file read whole that is no entry is renamed aside (never over an
    // existing file) so the others go on; one that cannot be read now (rights, a lock, an I/O
    // error part-way) stays for the next read. The old single recovery file, when found, is turned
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
    // Reads the folder's entries; the damaged and unreadable files' paths go to the lists when asked for.
    std::vector<JournalEntry> readEntries(QStringList* damaged, QStringList* unreadable) const;
};

#ifdef ZORU_TEST_HOOKS
// True for a file the journal is to find unreadable now (a disk or share failing for a while,
// which a test cannot make of a real file when it runs with every right).
extern std::function<bool(const QString&)> unreadableForTests;
#endif

// The old recovery file of kept orders (a JSON array), turned into journal entries at the first read.
QString legacyRecoveryFile();

} // namespace pos
