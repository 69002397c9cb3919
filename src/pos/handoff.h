#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class FbConnection;
class MemTable;
class ZoruError;

// The hand-off of an order to the point of sale: the values of its rows in PEDIDOSWEB and
// PEDIDOSWEBITENS, the statements that write them, and the road of one hand-off through the
// journal (pos/journal.h), the hub commit and the database commit.
namespace pos {

struct JournalEntry;
class Journal;

// One row of PEDIDOSWEBITENS, values ready to bind.
struct PosItem {
    QString codApi, sku, ean, descricao, imagem;
    double valorUnitario = 0, quantidade = 0, subtotal = 0, desconto = 0, taxaEntrega = 0, acressimo = 0,
           totalItem = 0;
};

// One row of PEDIDOSWEB with its items, values ready to bind. NUMERO is either the integer 0 or a
// text; ENDERECO is NULL when empty.
struct PosOrder {
    QString id, orderId, cliente, email, cpf, endereco, bairro, cidade, cep, estado, status, data, hora,
        ciradoEm, obs, json, complemento, marketplace;
    QVariant numero;
    double valorTotal = 0, desconto = 0, acressimo = 0, troco = 0, taxaEntrega = 0;
    std::vector<PosItem> itens;

    QJsonObject toJson() const;
    static PosOrder fromJson(const QJsonObject& o);
};

// An amount as shown ("R$ 1.234,56", "12,5"): every "R$" in any letter case removed, blanks
// trimmed, group separators ignored. Throws ConversionError for a text that is no amount.
double amountValue(const QString& text, const QLocale& locale = QLocale());

// "CREATED" for the status text "Criado", "PAYMENT_APPROVED" for any other.
QString posStatus(const QString& orderStatusText);

// The order's values from the detail table's one row and the item table (items with QTD below
// 1 left out), the list row's order id and status text, and the moment of the hand-off. Throws
// ConversionError for a date, time or amount that cannot be read.
PosOrder buildPosOrder(MemTable& detalhes, MemTable& itens, const QString& orderId,
                       const QString& orderStatusText, const QDateTime& now,
                       const QLocale& locale = QLocale());

// Writes orders through one connection; the statements are prepared at first use and kept.
class PosWriter {
public:
    explicit PosWriter(FbConnection& connection);
    ~PosWriter();
    PosWriter(const PosWriter&) = delete;
    PosWriter& operator=(const PosWriter&) = delete;

    FbConnection& connection() { return m_connection; }
    // True when PEDIDOSWEB holds a row of that order whose CANCELADO is not 'Y' (NULL counts as
    // not sent). Throws DbError.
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
    // Marks the order as written by that hand-off, in the open transaction.
    void mark(const QString& orderId, const QString& token, qint64 code);

    // Tests: runs between the order row and its items (where another workstation may write).
    std::function<void()> afterOrderForTests;

private:
    struct Statements;
    FbConnection& m_connection;
    std::unique_ptr<Statements> m_cmd;
    bool m_handOffTableReady = false;
    bool m_hasHandOffTable = false;
};

// True when the error says another transaction holds or has just changed the same row.
bool isLockConflict(const ZoruError& e);

// What became of one commit on the hub.
struct CommitResult {
    enum class Kind {
        Answered, // an answer with a status below 500
        NotSent,  // failed before anything reached the hub
        MaybeSent // no answer after sending, a status of 500 or above, the wait cut short
    };
    Kind kind = Kind::Answered;
    int status = 0;
    QString error;
};
using HubCommit = std::function<CommitResult(const JournalEntry&)>;

// The commit through the program's hub client (putCommitFeed), production or staging.
HubCommit hubCommit(bool production);

enum class HandOffOutcome {
    Sent,             // written and committed, off the feed
    Duplicate,        // already in the database; nothing written
    AlreadyWritten,   // (resolution) this very hand-off's rows were committed earlier
    HubRefused,       // the hub answered other than 2xx (`status`); nothing written, kept in the journal
    NotSent,          // the commit failed before reaching the hub (`error`); nothing written
    OtherWorkstation, // another workstation holds the order's lock; nothing done
    Kept, // the hub may have taken it (or took it) but the rows are not committed: kept in the journal
          // (`error`)
};

struct HandOffResult {
    HandOffOutcome outcome = HandOffOutcome::Sent;
    qint64 code = 0; // CODIGO of the order row (Sent)
    int status = 0;  // the hub's answer, when one came
    QString error;   // why (NotSent, Kept)
};

enum class Mode {
    HandOff,   // the operator's hand-off: the entry is written to the journal before the hub is asked
    Resolution // an entry already in the journal
};

// One hand-off on an open connection, in one transaction: the order's lock, the duplicate check,
// the rows, the journal entry made durable, the hub commit, and the database commit only after a
// 204. The entry leaves the journal once the rows are committed or the hub certainly did not act.
// Throws DbError for a statement that fails before the hub is asked (nothing written, the entry
// untouched), ConversionError when the journal cannot be written (the hub not asked).
HandOffResult handOffToPos(PosWriter& writer, Journal& journal, JournalEntry& entry,
                           const HubCommit& hubCommit, Mode mode = Mode::HandOff);

// Tests: called at each step of a hand-off: "travar", "consultar", "gravar", "diario", "hub" (before
// the commit on the hub), "commit" (after the hub's 204, before the database commit).
extern std::function<void(const char*)> stepForTests;

// Resolves every entry of the journal, oldest first; each failure leaves its entry (with the
// reason) for the next try and the others go on.
struct ResolutionResult {
    int written = 0;      // written now
    int dropped = 0;      // found already written
    QStringList failures; // "Nº <order id>: <reason>" of the entries left
    QStringList setAside; // damaged files set aside
    int left = 0;         // entries left
};
ResolutionResult resolvePending(PosWriter& writer, Journal& journal, const HubCommit& hubCommit);

} // namespace pos
