// Orders cancelled on the hub after they were sent to the point of sale or printed in the
// pharmacy: told once, loudly, after the refresh whose feed page carried the cancellation.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "pharmacy/counter_lane.h"
#include "pharmacy/late_cancel.h"
#include "settings/settings.h"
#include "widgets/unt_ATENCAO.h"

#include <QPointer>

void TfrmPRINCIPAL::tellLateCancellations(const orders::RefreshReport& report)
{
    // Taken from the page now: a later refresh may change the tables before the check runs.
    std::vector<pos::FeedCancellation> candidates;
    for (pos::FeedCancellation& c : pos::feedCancellations(report.feed))
        if (!m_lateCancelSettled.contains(c.key()))
            candidates.push_back(std::move(c));
    // Most refreshes end here, without a word to the database.
    if (candidates.empty())
        return;
    const QString station = ConfigEstacao;
    QPointer<TfrmPRINCIPAL> self(this);
    // After the refresh's operation, so that what it shows comes after the refresh's own messages;
    // a later page's check replaces one not run yet.
    BusyGuard::runOrDefer(QStringLiteral("late-cancel"), [self, candidates, station] {
        if (self)
            self->checkLateCancellations(candidates, station);
    });
}

void TfrmPRINCIPAL::checkLateCancellations(const std::vector<pos::FeedCancellation>& candidates,
                                           const QString& station)
{
    // On the pharmacy's lane, after any round under way: the operator goes on meanwhile.
    counterLane().lateCancellations(this, candidates, station, [this](std::optional<pos::LateDecision> d) {
        // The database did not answer: the same page's cancellations are asked again next refresh.
        if (!d)
            return;
        m_lateCancelSettled.unite(d->settled);
        for (const pos::LateCancellation& late : d->tell)
            showAttention(pos::lateCancellationText(late), TfrmATENCAO::Repeat::Always,
                          QStringLiteral("cancelado.wav"));
    });
}
