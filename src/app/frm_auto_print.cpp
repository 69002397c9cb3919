// After each refresh that got a list: this counter's round with the pharmacy's other counters (its
// heartbeat, and printing each new pending order by itself when "autoimprimir" is on). The round
// runs on the pharmacy's lane: the operator's clicks are served meanwhile.
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "data/own_schema.h"
#include "data/unt_DM.h"
#include "hub/ZoruUNT.h"
#include "orders/feed.h"
#include "pharmacy/counter_lane.h"
#include "pharmacy/printed_orders.h"
#include "pos/journal_lane.h"
#include "pos/print_job.h"
#include "settings/settings.h"
#include "widgets/unt_ATENCAO.h"

#include <QLabel>

pos::CounterLane& TfrmPRINCIPAL::counterLane()
{
    if (!m_counterLane) {
        m_counterLane = std::make_unique<pos::CounterLane>([](pos::CounterLane& lane) {
            pos::CounterPorts ports;
            ports.openDatabase = [](FbConnection& c) { return dm::openSuiteDatabase(c); };
            // The hub's reads belong to the window's thread: asked there, without the busy guard
            // (they leave the shared state alone), the lane waiting for them within their deadline.
            ports.readOrders = [&lane](const QStringList& ids) {
                using Reads = std::vector<OrderRead>;
                const std::optional<Reads> reads = lane.askWindowThread<Reads>(
                    [ids](std::function<void(Reads)> finish) {
                        if (!HubClient) {
                            finish(Reads());
                            return;
                        }
                        HubClient->startOrderReads(ModoProducao != 0, ids, std::move(finish));
                    },
                    TZoru::batchDeadlineMs() + 5000);
                return reads.value_or(Reads());
            };
            ports.print = [](const QStringList& lines) {
                return pos::printWithinBound(lines) == pos::PrintEnd::Printed;
            };
            return ports;
        });
    }
    return *m_counterLane;
}

void TfrmPRINCIPAL::stopBackgroundWork()
{
    if (m_counterLane)
        m_counterLane->stop(3000);
    // A round cut short leaves its entries in the journal, where the next run finds them.
    if (m_journalLane)
        m_journalLane->stop(3000);
}

QString TfrmPRINCIPAL::secondCopyNote(const QString& orderId)
{
    // The load's look at the pharmacy said so, or, when it found nothing or has not come back,
    // this counter's own file (which holds what the rounds learned); never a wait here.
    if (m_secondCopyFor == orderId && !m_secondCopyLine.isEmpty())
        return m_secondCopyLine;
    pos::Printout p;
    pos::PrintedOrders local;
    if (local.load() && local.find(orderId, p))
        return pos::secondCopyLine({p.station, p.moment, true});
    return QString();
}

void TfrmPRINCIPAL::recordPrintedByHand(const QString& orderId)
{
    const QString station = ConfigEstacao;
    counterLane().post<bool>(
        this,
        [orderId, station](pos::PharmacyCounter& c) {
            c.printedByHand(orderId, station);
            return true;
        },
        [](bool) {});
}

void TfrmPRINCIPAL::printNewOrders()
{
    if (!dm_Velcarion_Zoru || !HubClient)
        return;
    // Asked for by the refresh that listed the orders, which is still under way: the round starts
    // once it has ended, so it never delays the list or the alert.
    if (BusyGuard::deferIfBusy(this, QStringLiteral("auto-print"), &TfrmPRINCIPAL::printNewOrders))
        return;
    // The refresh's facts, taken now: the round runs later, on the lane.
    pos::RefreshFacts facts;
    for (const orders::ListedOrder& row :
         orders::pendingRows(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos))
        facts.pending << row.orderId;
    facts.autoPrint = ConfigAutoImprimir == QLatin1String("1");
    facts.station = ConfigEstacao;
    facts.intervalSecs = settings::pollIntervalSecs();
    facts.clockCaption = lb_DataHora->text();
    counterLane().runRound(this, std::move(facts), [this](const pos::RoundOutcome& o) { roundEnded(o); });
}

void TfrmPRINCIPAL::roundEnded(const pos::RoundOutcome& outcome)
{
    if (outcome.activeStations >= 0) {
        m_activeStations = outcome.activeStations;
        // The tooltip again with the count, for what the last refresh left on it.
        if (m_lastRefresh.gotList())
            showWaitingOnTray(m_lastRefresh);
        else
            showHubDownOnTray(m_lastRefresh);
    }
    // A database that would not take the program's tables is told once; this counter then prints
    // as if alone.
    const QString schemaNotice = ownschema::takeNotice();
    if (!schemaNotice.isEmpty())
        showAttention(schemaNotice);
    for (const QString& m : outcome.messages)
        showAttention(m);
}
