#pragma once

#include "hub/feed_parse.h"
#include "pos/pos_writer.h"
#include <QDateTime>
#include <QJsonObject>
#include <QLocale>

#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class MemTable;

// The hand-off of an order to the point of sale: the values of its rows in PEDIDOSWEB and
// PEDIDOSWEBITENS (written by pos/pos_writer.h), and the road of one hand-off through the journal
// (pos/journal.h), the hub commit and the database commit.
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

// What a feed page just read says about a feed entry a kept hand-off names.
class FeedView {
public:
    // Absence from a page is never evidence that the hub took an entry: the hub also drops the
    // entries of an order cancelled meanwhile. Only a 204 to its commit is.
    enum class Says {
        OnFeed,    // still there: the hub never took it
        Cancelled, // the page carries a cancellation of its order: evidence against writing it
        CannotTell // not read, unreadable, or gone from the page
    };
    // Nothing read: tells nothing.
    FeedView() = default;
    // The feed text as the refresh read it and the page size it asked for.
    static FeedView fromFeed(const QString& feedText, int pageSize);
    // The page as a refresh read it (every entry, in its order) and the page size it asked for.
    static FeedView fromEntries(const std::vector<FeedEntry>& entries, int pageSize);
    Says about(const QString& zoruId, const QString& orderId = QString()) const;

private:
    bool m_read = false;
    QSet<QString> m_ids;
    QSet<QString> m_cancelledOrders;
};

enum class HandOffOutcome {
    Sent,             // written and committed, off the feed
    Duplicate,        // already in the database; nothing written
    AlreadyWritten,   // (resolution) this very hand-off's rows were committed earlier
    HubRefused,       // the hub answered other than 2xx (`status`); nothing written, kept in the journal
    NotSent,          // the commit failed before reaching the hub (`error`); nothing written
    OtherWorkstation, // another workstation holds the order's lock; nothing done
    Kept,        // the hub may have taken it (or took it) but the rows are not committed: kept in the journal
                 // (`error`)
    AlreadyKept, // (hand-off) an earlier hand-off of the order waits in the journal and could not be
                 // settled now (`error`); nothing else done
    LeftOnFeed,  // (resolution) the hub never took it and refuses it: the entry is dropped, the order
                 // stays on the feed to be sent again
};

struct HandOffResult {
    HandOffOutcome outcome = HandOffOutcome::Sent;
    qint64 code = 0;     // CODIGO of the order row (Sent)
    int status = 0;      // the hub's answer, when one came
    QString error;       // why (NotSent, Kept, AlreadyKept)
    bool byHand = false; // (Kept) waits for the operator's word, holding up no other entry
};

enum class Mode {
    HandOff,   // the operator's hand-off: the entry is written to the journal before the hub is asked
    Resolution // an entry already in the journal
};

// One hand-off on an open connection, in one transaction, in steps: the order's lock, the
// duplicate check, the rows and the mark, the journal entry made durable, the hub commit, and
// the database commit only after a 204. The entry leaves the journal once the rows are committed
// or the hub certainly did not act, and only by the hand-off that wrote it. An operator's
// hand-off of an order that already has an entry settles that entry first, as a resolution that
// cannot read the feed does, and goes no further when it still waits (AlreadyKept). A resolution
// decides by what the feed just read says of its entry (`feed`). Throws DbError for a statement
// that fails before the hub is asked (nothing written, the entry untouched), ConversionError when
// the journal cannot be written (the hub not asked).
// The refusal of a hand-off whose feed entry has no id (missing, null, an object in the feed).
QString missingFeedIdText(const QString& orderId);

HandOffResult handOffToPos(PosWriter& writer, Journal& journal, JournalEntry& entry,
                           const HubCommit& hubCommit, Mode mode = Mode::HandOff,
                           FeedView::Says feed = FeedView::Says::CannotTell);

#ifdef ZORU_TEST_HOOKS
// Called at each step of a hand-off: "lock", "check", "write" (the rows and the mark), "journal",
// "hub" (before the commit on the hub), "commit" (after the hub's 204, before the database commit).
extern std::function<void(const char*)> stepForTests;
#endif

// Resolves the journal's entries, oldest first, by what the feed just read says of each. Each
// failure leaves its entry (with the reason) for the next try. The round stops at the first entry
// the hub or the database does not answer, so a refresh waits on the journal once at most.
struct ResolutionResult {
    int written = 0;        // written now
    QStringList writtenIds; // their order ids
    int dropped = 0;        // found already written
    QStringList leftOnFeed; // order ids the hub never took: on the feed again, nothing written
    QStringList failures;   // "Nº <order id>: <reason>" of the entries left
    QStringList setAside;   // damaged files set aside
    QStringList unreadable; // entry files that cannot be read now (left, tried again next time)
    int left = 0;           // entries left
};
ResolutionResult resolvePending(PosWriter& writer, Journal& journal, const HubCommit& hubCommit,
                                const FeedView& feed = FeedView());

// The operator settles one waiting entry by hand, from the history. Sent again: committed on the
// hub once more and written only on its 204, whatever the feed shows (the operator has looked).
// Throws as handOffToPos does; `error` says why when it waits on.
HandOffResult sendKeptAgain(PosWriter& writer, Journal& journal, const QString& orderId,
                            const HubCommit& hubCommit);
// Dropped: the entry goes, nothing is written, the hub is not asked (the order stays on its list,
// if it is there). False, with the reason, when the entry cannot be read or removed.
bool dropKept(Journal& journal, const QString& orderId, QString& why);

} // namespace pos
