// Orders cancelled on the hub after they were sent to the point of sale or printed in the
// pharmacy: told once, loudly, after the refresh whose feed page carried the cancellation.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "pharmacy/late_cancel.h"
#include "pharmacy/pharmacy_counter.h"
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
    // After the refresh's operation, so the database never delays the list or the new-order alert;
    // a later page's check replaces one not run yet.
    BusyGuard::runOrDefer(QStringLiteral("late-cancel"), [self, candidates, station] {
        if (self)
            self->checkLateCancellations(candidates, station);
    });
}

void TfrmPRINCIPAL::checkLateCancellations(const std::vector<pos::FeedCancellation>& candidates,
                                           const QString& station)
{
    std::optional<pos::LateDecision> d;
    {
        BusyGuard busy;
        d = pharmacy().lateCancellations(candidates, station);
    }
    // The database did not answer: the same page's cancellations are asked again next refresh.
    if (!d)
        return;
    m_lateCancelSettled.unite(d->settled);
    for (const pos::LateCancellation& late : d->tell)
        showAttention(pos::lateCancellationText(late), TfrmATENCAO::Repeat::Always,
                      QStringLiteral("cancelado.wav"));
}
