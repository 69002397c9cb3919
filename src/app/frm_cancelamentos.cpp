// Orders cancelled on the hub after they were sent to the point of sale or printed in the
// pharmacy: shown loudly, in front of any other message, at every refresh until a person has
// acknowledged them here or at another counter.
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
    // Most refreshes end here, without a word to the database; an alert open here is asked about
    // at every refresh, so it is repeated, or closed once acknowledged elsewhere.
    if (candidates.empty() && m_cancelAlerts.isEmpty() && m_cancelAcks.isEmpty())
        return;
    const QString station = ConfigEstacao;
    const int interval = settings::pollIntervalSecs();
    QPointer<TfrmPRINCIPAL> self(this);
    // After the refresh's operation, so the database never delays the list or the new-order alert;
    // a later page's check replaces one not run yet.
    BusyGuard::runOrDefer(QStringLiteral("late-cancel"), [self, candidates, station, interval] {
        if (self)
            self->checkLateCancellations(candidates, station, interval);
    });
}

void TfrmPRINCIPAL::checkLateCancellations(const std::vector<pos::FeedCancellation>& candidates,
                                           const QString& station, int intervalSecs)
{
    sendCancellationAcks(station);
    std::optional<pos::LateDecision> d;
    {
        BusyGuard busy;
        const QList<QString> shown = m_cancelAlerts.keys();
        d = pharmacy().lateCancellations(candidates, station, intervalSecs,
                                         QSet<QString>(shown.begin(), shown.end()));
    }
    // The database did not answer: the same page's cancellations are asked again next refresh.
    if (!d)
        return;
    m_lateCancelSettled.unite(d->settled);
    // Acknowledged at another counter: closed here too, without a second acknowledgement.
    for (auto it = m_cancelAlerts.begin(); it != m_cancelAlerts.end();) {
        if (d->open.contains(it.key()) || m_cancelAcks.contains(it.key())) {
            ++it;
            continue;
        }
        m_lateCancelSettled.insert(it.key());
        if (QPointer<TfrmATENCAO> alert = it.value()) {
            alert->disconnect(this);
            alert->close();
        }
        it = m_cancelAlerts.erase(it);
    }
    for (const pos::LateCancellation& late : d->tell)
        showCancellationAlert(late.cancellation.key(), pos::lateCancellationText(late));
}

void TfrmPRINCIPAL::showCancellationAlert(const QString& key, const QString& text)
{
    // Acknowledged here a moment ago, its acknowledgement not in the table yet.
    if (m_cancelAcks.contains(key))
        return;
    QPointer<TfrmATENCAO> alert = m_cancelAlerts.value(key);
    if (!alert) {
        alert = new TfrmATENCAO(this);
        alert->setObjectName(QStringLiteral("frmCANCELADO"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        m_cancelAlerts.insert(key, alert);
        // Whoever closes it has read it: the person's acknowledgement, for every counter.
        connect(alert, &QDialog::finished, this, [this, key] {
            m_cancelAlerts.remove(key);
            m_cancelAcks << key;
            m_lateCancelSettled.insert(key);
            const QString station = ConfigEstacao;
            QPointer<TfrmPRINCIPAL> self(this);
            BusyGuard::runOrDefer(QStringLiteral("late-cancel-ack"), [self, station] {
                if (self)
                    self->sendCancellationAcks(station);
            });
        });
    }
    alert->showAlert(text, QStringLiteral("cancelado.wav"));
}

void TfrmPRINCIPAL::sendCancellationAcks(const QString& station)
{
    if (m_cancelAcks.isEmpty())
        return;
    BusyGuard busy;
    while (!m_cancelAcks.isEmpty()) {
        // Kept until the table has it: a database that does not answer now hears it next refresh.
        if (!pharmacy().acknowledgeCancellation(m_cancelAcks.first(), station))
            return;
        m_cancelAcks.removeFirst();
    }
}
