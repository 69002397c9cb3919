// Orders cancelled on the hub after they were sent to the point of sale or printed in the
// pharmacy: shown loudly, in front of any other message, at every refresh until a person has
// acknowledged them here or at another counter.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/diag_log.h"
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
    // Most refreshes end here, without a word to the database; an alert open here is asked about
    // at every refresh, so it is repeated, or closed once acknowledged elsewhere.
    if (candidates.empty() && m_cancelAlerts.isEmpty() && m_cancelAcks.isEmpty())
        return;
    const QString station = ConfigEstacao;
    const int interval = settings::pollIntervalSecs();
    QPointer<TfrmPRINCIPAL> self(this);
    // After the refresh's operation, so that what it shows comes after the refresh's own messages;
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
    const QList<QString> shown = m_cancelAlerts.keys();
    // On the pharmacy's lane, after the acknowledgements and any round under way: the operator
    // goes on meanwhile.
    counterLane().lateCancellations(this, candidates, station, intervalSecs,
                                    QSet<QString>(shown.begin(), shown.end()),
                                    [this](std::optional<pos::LateDecision> d) {
                                        // The database did not answer: the same page's cancellations
                                        // are asked again next refresh.
                                        if (d)
                                            lateCancellationsFound(*d);
                                    });
}

void TfrmPRINCIPAL::lateCancellationsFound(const pos::LateDecision& d)
{
    m_lateCancelSettled.unite(d.settled);
    // Acknowledged at another counter: closed here too, without a second acknowledgement.
    for (auto it = m_cancelAlerts.begin(); it != m_cancelAlerts.end();) {
        if (d.open.contains(it.key()) || m_cancelAcks.contains(it.key())) {
            ++it;
            continue;
        }
        m_lateCancelSettled.insert(it.key());
        const pos::FeedCancellation c = pos::cancellationFromKey(it.key());
        diaglog::write(QStringLiteral("cancelamento"),
                       QStringLiteral("pedido %1 (entrada %2): ciente dado em outro balcão; fechado aqui")
                           .arg(c.orderId, c.zoruId));
        if (QPointer<TfrmATENCAO> alert = it.value()) {
            alert->disconnect(this);
            alert->close();
        }
        it = m_cancelAlerts.erase(it);
    }
    for (const pos::LateCancellation& late : d.tell)
        showCancellationAlert(late);
}

void TfrmPRINCIPAL::showCancellationAlert(const pos::LateCancellation& late)
{
    const QString key = late.cancellation.key();
    // Acknowledged here a moment ago, its acknowledgement not in the table yet.
    if (m_cancelAcks.contains(key))
        return;
    QPointer<TfrmATENCAO> alert = m_cancelAlerts.value(key);
    if (!alert) {
        // Once per alert on screen here; its repeats at each refresh are not logged.
        const QString about =
            QStringLiteral("pedido %1 (entrada %2, %3): ")
                .arg(late.cancellation.orderId, late.cancellation.zoruId,
                     late.sent ? QStringLiteral("enviado ao PDV") : QStringLiteral("impresso"));
        diaglog::write(QStringLiteral("cancelamento"),
                       about + (late.escalated
                                    ? QStringLiteral("notado no balcão %1 e sem ciente no prazo, escalado a "
                                                     "todos os balcões; mostrado ao operador deste balcão")
                                          .arg(late.notedBy)
                                    : QStringLiteral("mostrado ao operador deste balcão")));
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
    alert->showAlert(pos::lateCancellationText(late), QStringLiteral("cancelado.wav"));
}

void TfrmPRINCIPAL::sendCancellationAcks(const QString& station)
{
    if (m_cancelAcks.isEmpty())
        return;
    // Kept until the table has them: a database that does not answer now hears them next refresh.
    // Writing one twice is harmless, so two sends under way at once do no wrong.
    const QStringList acks = m_cancelAcks;
    counterLane().post<QStringList>(
        this,
        [acks, station](pos::PharmacyCounter& c) {
            QStringList written;
            for (const QString& key : acks) {
                if (!c.acknowledgeCancellation(key, station))
                    break;
                written << key;
            }
            return written;
        },
        [this](const QStringList& written) {
            for (const QString& key : written)
                m_cancelAcks.removeAll(key);
        });
}
