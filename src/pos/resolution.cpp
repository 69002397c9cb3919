// The journal's entries settled without a click, by what the feed just read says of each.
#include "common/diag_log.h"
#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_status.h"
#include "hub/feed_parse.h"
#include "pos/handoff.h"
#include "pos/journal.h"

namespace pos {

// A feed that could not be read gives a default view instead of one built from no entries, keeping
// "not read" apart from "read and empty".
FeedView FeedView::fromFeed(const QString& feedText, int pageSize)
{
    const FeedRead read = readFeedWithoutFreezing(feedText);
    if (read.failed())
        return FeedView();
    return fromEntries(read.entries, pageSize);
}

FeedView FeedView::fromEntries(const std::vector<FeedEntry>& entries, int pageSize)
{
    Q_UNUSED(pageSize); // a short page proves no more than a full one: see Says
    FeedView v;
    v.m_read = true;
    // Entry ids and cancelled orders are kept separately, since a cancellation arrives as an entry
    // with its own id and is matched to the journal by order id.
    for (const FeedEntry& e : entries) {
        v.m_ids.insert(e.id);
        // The hub's codes are exact.
        if (e.status == QLatin1String("CANCELED") || e.status == QLatin1String("CANCELLATION_REQUEST"))
            v.m_cancelledOrders.insert(e.orderId);
    }
    return v;
}

// Cancellation is asked first: an order may still have its original entry on the feed beside the
// cancelling one, and then Cancelled must win. Absence from the feed proves nothing and gives
// CannotTell, as does an empty id.
FeedView::Says FeedView::about(const QString& zoruId, const QString& orderId) const
{
    if (!m_read)
        return Says::CannotTell;
    if (!orderId.isEmpty() && m_cancelledOrders.contains(orderId))
        return Says::Cancelled;
    if (!zoruId.isEmpty() && m_ids.contains(zoruId))
        return Says::OnFeed;
    return Says::CannotTell;
}

// Tries the journal's entries in order until a failure that would hold up the next ones too. Later
// entries are then not tried but still reported. Example: of three entries, the first is Sent and
// the second NotSent; written is 1 and failures names the second and the third.
ResolutionResult resolvePending(PosWriter& writer, Journal& journal, const HubCommit& hubCommit,
                                const FeedView& feed)
{
    ResolutionResult out;
    Journal::Contents contents = journal.load();
    out.setAside = contents.setAside;
    out.unreadable = contents.unreadable;
    bool stopped = false;
    for (JournalEntry& e : contents.entries) {
        // Starts from the error kept by an earlier attempt, which is what an entry not tried this
        // time reports.
        QString reason = e.lastError;
        if (!stopped) {
            try {
                const HandOffResult r = handOffToPos(writer, journal, e, hubCommit, Mode::Resolution,
                                                     feed.about(e.zoruId, e.orderId()));
                // In this switch, continue ends the entry as settled or left on the feed, while
                // break goes on to the failure report below.
                switch (r.outcome) {
                case HandOffOutcome::Sent:
                    ++out.written;
                    out.writtenIds << e.orderId();
                    continue;
                case HandOffOutcome::AlreadyWritten:
                case HandOffOutcome::Duplicate:
                    ++out.dropped;
                    continue;
                case HandOffOutcome::LeftOnFeed:
                    out.leftOnFeed << e.orderId();
                    continue;
                case HandOffOutcome::NotSent:
                    stopped = true;
                    break;
                case HandOffOutcome::Kept:
                    // No answer from the hub, or a database that failed: the next would wait the same.
                    stopped = r.status == 0 && !r.byHand;
                    break;
                default:
                    break;
                }
                reason = r.error;
            } catch (const ZoruError& err) {
                reason = err.text();
                e.lastError = reason;
                try {
                    // Keeping the new error is a convenience: if the journal cannot be written
                    // either, the reason still reaches the failures list, and the remaining
                    // entries get their turn.
                    journal.put(e);
                } catch (const ZoruError&) {
                }
                // A database gone or frozen would hold every next entry the same; a statement
                // that fails for this entry's rows holds up nothing else.
                const auto* db = dynamic_cast<const DbError*>(&err);
                // An error that is not a DbError gives null and so does not stop the run.
                stopped = db && (!writer.connection().connected() || db->has(kFbCallTimedOut));
            }
        }
        if (reason.isEmpty())
            reason = QStringLiteral("AGUARDA A PRÓXIMA ATUALIZAÇÃO.");
        out.failures << QStringLiteral("Nº %1: %2").arg(e.orderId(), reason);
    }
    // Counted afresh from the journal, not worked out from the tallies above.
    out.left = journal.count();
    if (!contents.entries.empty() || !out.setAside.isEmpty() || !out.unreadable.isEmpty()) {
        QString text = QStringLiteral("%1 gravado(s), %2 já no PDV, %3 de volta à lista, %4 aguardando")
                           .arg(out.written)
                           .arg(out.dropped)
                           .arg(out.leftOnFeed.size())
                           .arg(out.left);
        if (!out.setAside.isEmpty())
            text += QStringLiteral("; postos de lado: ") + out.setAside.join(QStringLiteral(", "));
        if (!out.unreadable.isEmpty())
            text += QStringLiteral("; ilegíveis: ") + out.unreadable.join(QStringLiteral(", "));
        diaglog::write(QStringLiteral("diario"), text);
    }
    return out;
}

// Repeats one kept order on request, with no feed at hand, hence CannotTell. An order no longer in
// the journal is reported as AlreadyWritten; one whose entry exists but cannot be read stays Kept,
// with the reason in the error.
HandOffResult sendKeptAgain(PosWriter& writer, Journal& journal, const QString& orderId,
                            const HubCommit& hubCommit)
{
    const Journal::Found found = journal.find(orderId);
    if (!found.exists || !found.readable) {
        HandOffResult r;
        r.outcome = found.exists ? HandOffOutcome::Kept : HandOffOutcome::AlreadyWritten;
        r.error = found.why;
        return r;
    }
    // A copy, because the hand-off takes the entry by non-const reference and found is const.
    JournalEntry e = found.entry;
    return handOffToPos(writer, journal, e, hubCommit, Mode::Resolution, FeedView::Says::CannotTell);
}

// True means no entry is left for the order, including when there was none to begin with. An
// unreadable entry is not removed: the result is false, with the reason in `why`.
bool dropKept(Journal& journal, const QString& orderId, QString& why)
{
    const Journal::Found found = journal.find(orderId);
    if (!found.exists)
        return true;
    if (!found.readable) {
        why = found.why;
        return false;
    }
    try {
        journal.remove(found.entry);
    } catch (const ZoruError& e) {
        why = e.text();
        return false;
    }
    return true;
}

} // namespace pos
