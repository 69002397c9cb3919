#pragma once

#include "pos/handoff.h"

#include <QDeadlineTimer>

// A hand-off and a resolution round each have a total deadline, beside each statement's and the
// hub's own bounds: once it has passed, the hub is not asked any more (nothing is committed there,
// the order stays on the feed or in the journal), so the operation ends within the deadline and
// the bounds of the steps already under way.
namespace pos {

inline constexpr int kHandOffDeadlineMs = 60000;
inline constexpr int kResolutionDeadlineMs = 60000;

// `deadline` runs from the start of the operation, taken before its first wait.
inline HubCommit commitBefore(HubCommit commit, QDeadlineTimer deadline, int totalMs)
{
    return [commit = std::move(commit), deadline, totalMs](const JournalEntry& e) {
        if (deadline.hasExpired()) {
            CommitResult r;
            r.kind = CommitResult::Kind::NotSent;
            r.error = QStringLiteral("O ENVIO NÃO TERMINOU EM %1 SEGUNDOS; A ZORU NÃO FOI AVISADA.")
                          .arg(totalMs / 1000);
            return r;
        }
        return commit(e);
    };
}

} // namespace pos
