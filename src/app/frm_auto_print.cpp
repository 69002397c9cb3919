// After each refresh that got a list: this counter's round with the pharmacy's other counters (its
// heartbeat, and printing each new pending order by itself when "autoimprimir" is on).
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "data/own_schema.h"
#include "data/unt_DM.h"
#include "hub/ZoruUNT.h"
#include "orders/feed.h"
#include "pharmacy/pharmacy_counter.h"
#include "pos/print_job.h"
#include "settings/settings.h"
#include "widgets/unt_ATENCAO.h"

#include <QLabel>

pos::PharmacyCounter& TfrmPRINCIPAL::pharmacy()
{
    if (!m_pharmacy) {
        pos::CounterPorts ports;
        ports.openDatabase = [](FbConnection& c) { return dm::openSuiteDatabase(c); };
        ports.readOrders = [](const QStringList& ids) {
            if (!HubClient)
                return std::vector<OrderRead>();
            return HubClient->readOrders(ModoProducao != 0, ids);
        };
        ports.print = [](const QStringList& lines) {
            return pos::printWithinBound(lines) == pos::PrintEnd::Printed;
        };
        m_pharmacy = std::make_unique<pos::PharmacyCounter>(std::move(ports));
    }
    return *m_pharmacy;
}

QString TfrmPRINCIPAL::secondCopyNote(const QString& orderId)
{
    pos::PrintedIn before;
    bool printedBefore = false;
    {
        BusyGuard busy;
        printedBefore = pharmacy().printedInPharmacy(orderId, before) && before.printed;
    }
    return printedBefore ? pos::secondCopyLine(before) : QString();
}

void TfrmPRINCIPAL::recordPrintedByHand(const QString& orderId)
{
    pharmacy().printedByHand(orderId, ConfigEstacao);
}

void TfrmPRINCIPAL::printNewOrders()
{
    if (!dm_Velcarion_Zoru || !HubClient)
        return;
    // Asked for by the refresh that listed the orders, which is still under way: the round starts
    // once it has ended, so it never delays the list or the alert.
    if (BusyGuard::deferIfBusy(this, QStringLiteral("auto-print"), &TfrmPRINCIPAL::printNewOrders))
        return;
    pos::RoundOutcome outcome;
    {
        BusyGuard busy;
        pos::RefreshFacts facts;
        for (const orders::ListedOrder& row :
             orders::pendingRows(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos))
            facts.pending << row.orderId;
        facts.autoPrint = ConfigAutoImprimir == QLatin1String("1");
        facts.station = ConfigEstacao;
        facts.intervalSecs = settings::pollIntervalSecs();
        facts.clockCaption = lb_DataHora->text();
        outcome = pharmacy().run(facts);
    }
    if (outcome.activeStations >= 0) {
        m_activeStations = outcome.activeStations;
        // The tooltip again with the count, for what the last refresh left on it.
        if (m_lastRefresh.gotList())
            showWaitingOnTray(m_lastRefresh);
        else
            showHubDownOnTray(m_lastRefresh);
    }
    // Messages wait for the end of the round: never shown inside its waits. A database that would
    // not take the program's tables is told once; this counter then prints as if alone.
    const QString schemaNotice = ownschema::takeNotice();
    if (!schemaNotice.isEmpty())
        showAttention(schemaNotice);
    for (const QString& m : outcome.messages)
        showAttention(m);
}
