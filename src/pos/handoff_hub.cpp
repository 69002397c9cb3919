// The hand-off's commit on the hub, told apart by what the hub may have done.
#include "common/errors.h"
#include "hub/ZoruUNT.h"
#include "pos/handoff.h"
#include "pos/journal.h"

namespace pos {

HubCommit hubCommit(bool production)
{
    return [production](const JournalEntry& e) {
        CommitResult r;
        // The shared state the commit reads, set right before it from the entry's own values.
        ZoruIdAtual = e.zoruId;
        OrderIdAtual = e.orderId();
        TRetornos ret;
        try {
            HubClient->putCommitFeed(production, ret);
            r.status = ret.cod_retorno;
        } catch (const HubNotSentError& err) {
            r.kind = CommitResult::Kind::NotSent;
            r.error = err.text();
        } catch (const HubError& err) {
            r.kind = CommitResult::Kind::MaybeSent;
            r.error = err.text();
        }
        return r;
    };
}

} // namespace pos
