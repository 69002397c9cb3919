// One hand-off of an order to the point of sale, in the steps the README names: lock, duplicate
// check, rows and mark, journal, hub, commit.
#include "common/diag_log.h"
#include "common/errors.h"
#include "data/fb_connection.h"
#include "pos/handoff.h"
#include "pos/journal.h"

#include <firebird/Interface.h>

namespace pos {

#ifdef ZORU_TEST_HOOKS
std::function<void(const char*)> stepForTests;
#endif

namespace {

// The order the running hand-off is about, for the log's lines of its steps.
thread_local QString t_orderId;

void step(const char* name)
{
    diaglog::write(QStringLiteral("envio"),
                   QStringLiteral("pedido %1: etapa %2").arg(t_orderId, QLatin1String(name)));
#ifdef ZORU_TEST_HOOKS
    if (stepForTests)
        stepForTests(name);
#endif
}

void rollbackQuietly(FbConnection& c)
{
    try {
        c.rollback();
    } catch (...) {
        // A connection that has gone has nothing left to undo.
    }
}

// Keeps the reason with the entry; a journal that cannot be written now keeps the older reason.
void noteReason(Journal& journal, JournalEntry& e, const QString& reason)
{
    e.lastError = reason;
    try {
        journal.put(e);
    } catch (const ZoruError&) {
    }
}

// Takes the entry out of the journal once its order is settled. A journal that cannot do it now
// keeps the entry, and the next resolution finds the order settled (its mark, the duplicate
// check, or the feed) and drops it then.
void removeQuietly(Journal& journal, const JournalEntry& e)
{
    try {
        journal.remove(e);
    } catch (const ZoruError&) {
    }
}

class Attempt {
public:
    Attempt(PosWriter& writer, Journal& journal, JournalEntry& e, const HubCommit& hubCommit, Mode mode,
            FeedView::Says feed)
        : m_writer(writer), m_c(writer.connection()), m_journal(journal), m_e(e), m_hubCommit(hubCommit),
          m_resolution(mode == Mode::Resolution), m_feed(feed)
    {
    }

    // `tryAgain` is set when the lock was lost to a workstation that has finished.
    HandOffResult run(bool& tryAgain)
    {
        m_writer.prepareHandOffTable();
        step("lock");
        if (!lock(tryAgain))
            return m_r;
        try {
            step("check");
            if (duplicateCheck())
                return m_r;
            step("write");
            rowsAndMark();
            step("journal");
            journal();
        } catch (...) {
            rollbackQuietly(m_c);
            throw;
        }
        return hub();
    }

private:
    // Lock: the order's row of the program's table, held by this transaction.
    bool lock(bool& tryAgain)
    {
        m_c.startTransaction();
        try {
            m_writer.lock(m_e.orderId());
            return true;
        } catch (const DbError& err) {
            rollbackQuietly(m_c);
            if (!isLockConflict(err))
                throw;
            // Conflict after a wait shorter than the time-out: the other one has ended; look again.
            tryAgain = !err.has(isc_lock_timeout);
            m_r.outcome = HandOffOutcome::OtherWorkstation;
            m_r.error =
                QStringLiteral("O PEDIDO ESTÁ SENDO ENVIADO PARA O PDV POR OUTRA ESTAÇÃO NESTE MOMENTO.");
            return false;
        }
    }

    // Duplicate check: this very hand-off's rows, or the order's rows from another one. True when
    // the attempt ends here.
    bool duplicateCheck()
    {
        if (m_resolution && m_writer.writtenMark(m_e.orderId()) == m_e.token) {
            rollbackQuietly(m_c);
            removeQuietly(m_journal, m_e);
            m_r.outcome = HandOffOutcome::AlreadyWritten;
            return true;
        }
        if (!m_writer.alreadySent(m_e.orderId())) {
            // A kept order the hub never took and refused: it stays on the feed, nothing written.
            if (m_resolution && m_e.refused && m_feed == FeedView::Says::OnFeed) {
                rollbackQuietly(m_c);
                removeQuietly(m_journal, m_e);
                m_r.outcome = HandOffOutcome::LeftOnFeed;
                return true;
            }
            // Nothing is written without the hub's 204 to this entry's commit: one that names no
            // entry cannot get it, and a cancellation on the page speaks against the order. Both
            // wait for the operator, who sees why.
            if (m_resolution && m_e.zoruId.isEmpty()) {
                keep(QStringLiteral("O ENVIO GUARDADO NÃO TEM O ID DO FEED DA ZORU: CONFIRA NA ZORU E "
                                    "RESOLVA-O PELO HISTÓRICO."));
                m_r.byHand = true;
                return true;
            }
            if (m_resolution && m_feed == FeedView::Says::Cancelled) {
                keep(QStringLiteral("O PEDIDO FOI CANCELADO NA ZORU: CONFIRA E RESOLVA-O PELO HISTÓRICO."));
                m_r.byHand = true;
                return true;
            }
            return false;
        }
        rollbackQuietly(m_c);
        m_r.outcome = HandOffOutcome::Duplicate;
        // In the point of sale once already: never a second time, but off the feed as well, as the
        // Part's duplicate path takes it (an entry that names none has nothing to commit).
        if (m_resolution && m_e.zoruId.isEmpty()) {
            removeQuietly(m_journal, m_e);
            return true;
        }
        step("hub");
        const CommitResult commit = m_hubCommit(m_e);
        m_r.status = commit.status;
        if (m_resolution) {
            if (commit.kind != CommitResult::Kind::Answered) {
                noteReason(m_journal, m_e, commit.error);
                m_r.outcome = HandOffOutcome::Kept;
                m_r.error = commit.error;
                return true;
            }
            removeQuietly(m_journal, m_e);
            return true;
        }
        if (commit.kind != CommitResult::Kind::Answered)
            throw HubError(commit.error);
        if (commit.status != 204)
            m_r.outcome = HandOffOutcome::HubRefused;
        return true;
    }

    // Rows and mark: the order's rows and this hand-off's mark, uncommitted.
    void rowsAndMark()
    {
        m_r.code = m_writer.write(m_e.order);
        m_writer.mark(m_e.orderId(), m_e.token, m_r.code);
    }

    // Journal: durable before the hub is asked; from here on, whatever happens, the entry is there.
    void journal()
    {
        if (!m_resolution)
            m_journal.put(m_e);
    }

    // Hub: the commit off the feed, unless the feed has shown it taken already.
    HandOffResult hub()
    {
        step("hub");
        const CommitResult commit = m_hubCommit(m_e);
        m_r.status = commit.status;
        switch (commit.kind) {
        case CommitResult::Kind::NotSent:
            rollbackQuietly(m_c);
            m_r.outcome = HandOffOutcome::NotSent;
            m_r.error = commit.error;
            // Nothing reached the hub: a hand-off leaves nothing behind; a kept entry waits on.
            if (m_resolution)
                noteReason(m_journal, m_e, commit.error);
            else
                m_journal.remove(m_e);
            return m_r;
        case CommitResult::Kind::MaybeSent:
            return keep(commit.error);
        case CommitResult::Kind::Answered:
            break;
        }
        if (commit.status != 204)
            return refused(commit.status);
        return this->commit();
    }

    // Another answer than 204. A refusal of an entry the feed still shows was never acted on: the
    // order stays on the feed. Otherwise the entry stays and the next feed read settles it: a hub
    // that acted and answered otherwise would lose the order.
    HandOffResult refused(int status)
    {
        const bool refusal = status >= 400 && status < 500;
        if (m_resolution && refusal && m_feed == FeedView::Says::OnFeed) {
            rollbackQuietly(m_c);
            removeQuietly(m_journal, m_e);
            m_r.outcome = HandOffOutcome::LeftOnFeed;
            return m_r;
        }
        if (!m_resolution && refusal)
            m_e.refused = true;
        keep(QStringLiteral("A ZORU RESPONDEU %1 AO COMMIT, E NÃO 204.").arg(status));
        if (status < 200 || status >= 300)
            m_r.outcome = HandOffOutcome::HubRefused;
        return m_r;
    }

    // Commit: the rows, after the hub's 204; then the entry goes.
    HandOffResult commit()
    {
        try {
            step("commit");
            m_c.commit();
        } catch (const ZoruError& err) {
            return keep(err.text());
        }
        removeQuietly(m_journal, m_e);
        m_r.outcome = HandOffOutcome::Sent;
        return m_r;
    }

    HandOffResult keep(const QString& reason)
    {
        rollbackQuietly(m_c);
        noteReason(m_journal, m_e, reason);
        m_r.outcome = HandOffOutcome::Kept;
        m_r.error = reason;
        return m_r;
    }

    PosWriter& m_writer;
    FbConnection& m_c;
    Journal& m_journal;
    JournalEntry& m_e;
    const HubCommit& m_hubCommit;
    const bool m_resolution;
    const FeedView::Says m_feed;
    HandOffResult m_r;
};

HandOffResult attemptTwice(PosWriter& writer, Journal& journal, JournalEntry& entry,
                           const HubCommit& hubCommit, Mode mode, FeedView::Says feed)
{
    bool tryAgain = false;
    HandOffResult r = Attempt(writer, journal, entry, hubCommit, mode, feed).run(tryAgain);
    if (r.outcome == HandOffOutcome::OtherWorkstation && tryAgain) {
        tryAgain = false;
        r = Attempt(writer, journal, entry, hubCommit, mode, feed).run(tryAgain);
    }
    if (r.outcome == HandOffOutcome::OtherWorkstation && mode == Mode::Resolution)
        noteReason(journal, entry, r.error);
    return r;
}

// An operator's hand-off of an order whose earlier hand-off waits in the journal: that entry is
// settled first (never written over); the new one goes ahead only once nothing of it is left.
bool settleEarlier(PosWriter& writer, Journal& journal, const QString& orderId, const HubCommit& hubCommit,
                   HandOffResult& r)
{
    const Journal::Found earlier = journal.find(orderId);
    if (!earlier.exists)
        return false;
    r.outcome = HandOffOutcome::AlreadyKept;
    if (!earlier.readable) {
        r.error = earlier.why;
        return true;
    }
    JournalEntry kept = earlier.entry;
    const HandOffResult s =
        attemptTwice(writer, journal, kept, hubCommit, Mode::Resolution, FeedView::Says::CannotTell);
    switch (s.outcome) {
    case HandOffOutcome::Sent:
        r = s;
        return true;
    case HandOffOutcome::AlreadyWritten:
    case HandOffOutcome::Duplicate:
        r = s;
        r.outcome = HandOffOutcome::Duplicate;
        return true;
    case HandOffOutcome::LeftOnFeed:
        return false;
    default:
        r.status = s.status;
        r.error = s.error.isEmpty() ? kept.lastError : s.error;
        return true;
    }
}

const char* outcomeWord(HandOffOutcome o)
{
    switch (o) {
    case HandOffOutcome::Sent:
        return "gravado no PDV";
    case HandOffOutcome::Duplicate:
        return "já estava no PDV";
    case HandOffOutcome::AlreadyWritten:
        return "já gravado por este envio";
    case HandOffOutcome::HubRefused:
        return "recusado pela Zoru";
    case HandOffOutcome::NotSent:
        return "não chegou à Zoru";
    case HandOffOutcome::OtherWorkstation:
        return "em envio por outra estação";
    case HandOffOutcome::Kept:
        return "guardado no diário";
    case HandOffOutcome::AlreadyKept:
        return "já guardado no diário";
    case HandOffOutcome::LeftOnFeed:
        return "deixado na lista da Zoru";
    }
    return "?";
}

void logOutcome(const JournalEntry& e, Mode mode, const HandOffResult& r)
{
    QString text = QStringLiteral("pedido %1 (%2): %3")
                       .arg(e.orderId(),
                            mode == Mode::Resolution ? QStringLiteral("diário") : QStringLiteral("operador"),
                            QString::fromUtf8(outcomeWord(r.outcome)));
    if (r.outcome == HandOffOutcome::Sent)
        text += QStringLiteral(", código %1").arg(r.code);
    text +=
        r.status > 0 ? QStringLiteral("; Zoru: %1").arg(r.status) : QStringLiteral("; Zoru: sem resposta");
    if (!r.error.isEmpty())
        text += QStringLiteral("; ") + r.error;
    diaglog::write(QStringLiteral("envio"), text);
}

} // namespace

QString missingFeedIdText(const QString& orderId)
{
    return QStringLiteral("O PEDIDO Nº %1 VEIO DA ZORU SEM UM ID VÁLIDO NO FEED.\rNADA FOI ENVIADO E ELE "
                          "CONTINUA NA LISTA DA ZORU!!!")
        .arg(orderId);
}

HandOffResult handOffToPos(PosWriter& writer, Journal& journal, JournalEntry& entry,
                           const HubCommit& hubCommit, Mode mode, FeedView::Says feed)
{
    t_orderId = entry.orderId();
    HandOffResult r;
    // A feed entry without an id (missing, null, an object) cannot be committed, so nothing of the
    // order is touched.
    if (mode == Mode::HandOff && entry.zoruId.trimmed().isEmpty()) {
        r.outcome = HandOffOutcome::NotSent;
        r.error = missingFeedIdText(entry.orderId());
        logOutcome(entry, mode, r);
        return r;
    }
    try {
        if (mode != Mode::HandOff || !settleEarlier(writer, journal, entry.orderId(), hubCommit, r))
            r = attemptTwice(writer, journal, entry, hubCommit, mode, feed);
    } catch (const ZoruError& err) {
        diaglog::write(QStringLiteral("envio"),
                       QStringLiteral("pedido %1: falhou: %2").arg(entry.orderId(), err.text()));
        throw;
    }
    logOutcome(entry, mode, r);
    return r;
}

} // namespace pos
