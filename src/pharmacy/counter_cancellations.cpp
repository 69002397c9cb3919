// This counter's part in the pharmacy's cancellations: noting what it notices, reading what is due
// here, and a person's acknowledgement; and the printouts by "Imprimir Pedido" they count.
#include "common/diag_log.h"
#include "common/errors.h"
#include "data/fb_connection.h"
#include "pharmacy/pharmacy_counter.h"

#include <algorithm>

namespace pos {

void PharmacyCounter::printedByHand(const QString& orderId, const QString& station)
{
    if (!fitsTables(orderId))
        return;
    // Not in this counter's file when the table cannot be reached: the file stands for printouts
    // by themselves, and would keep auto-print from the order.
    if (PharmacyLedger* shared = ledger()) {
        try {
            shared->printedByHand(orderId, station, counterId());
        } catch (const ZoruError&) {
            lost();
        }
    }
}

std::optional<LateDecision>
PharmacyCounter::lateCancellations(const std::vector<FeedCancellation>& candidates, const QString& station,
                                   int intervalSecs, const QSet<QString>& shownHere)
{
    // Ids wider than the tables' columns were never sent, printed or noted.
    std::vector<FeedCancellation> asked;
    for (const FeedCancellation& c : candidates)
        if (fitsTables(c.orderId) && fitsTables(c.zoruId))
            asked.push_back(c);
    FbConnection* c = connection();
    if (!c)
        return std::nullopt;
    PosLook look;
    try {
        look = lookUpLateCancellations(*c, asked);
    } catch (const ZoruError&) {
        lost();
        return std::nullopt;
    }
    PrintedOrders local = m_localFile.isEmpty() ? PrintedOrders() : PrintedOrders(m_localFile);
    const bool localRead = local.load();
    // As printedInPharmacy: the table, else what this counter's own file knows.
    auto printedAt = [&](const QString& orderId) -> std::optional<PrintedAt> {
        if (const auto it = look.printed.constFind(orderId); it != look.printed.constEnd())
            return *it;
        Printout p;
        if (!localRead || !local.find(orderId, p))
            return std::nullopt;
        // Records of older versions hold only the day.
        return PrintedAt{p.moment, !(p.station.isEmpty() && p.moment.time() == QTime(0, 0))};
    };
    LateDecision d = decideLateCancellations(asked, look, printedAt);
    std::vector<LateCancellation> mine;
    if (!noteLateCancellations(*c, d.tell, station, mine))
        return std::nullopt;
    OpenCancellations open;
    try {
        QSet<QString> keys = shownHere;
        for (const FeedCancellation& fc : asked)
            keys.insert(fc.key());
        open =
            readOpenCancellations(*c, keys, station, counterId(), std::max(intervalSecs, kEscalateAfterSecs));
    } catch (const ZoruError&) {
        // The note stands: shown at the next refresh that reads the table.
        lost();
        return std::nullopt;
    }
    if (!open.states) {
        // A table without states: told once, by the counter whose note it is.
        for (const LateCancellation& late : d.tell)
            d.settled.insert(late.cancellation.key());
        d.tell = std::move(mine);
        return d;
    }
    d.tell = std::move(open.due);
    d.open = std::move(open.open);
    return d;
}

bool PharmacyCounter::noteLateCancellations(FbConnection& c, const std::vector<LateCancellation>& tell,
                                            const QString& station, std::vector<LateCancellation>& mine)
{
    for (const LateCancellation& late : tell) {
        try {
            // Noted before it is shown, idempotently: a lost answer finds its note next time.
            if (noteLateCancellation(c, late, station, counterId()))
                mine.push_back(late);
        } catch (const ZoruError&) {
            // Not noted (the database has gone, or another counter's note is still being written):
            // asked again at the next refresh.
            lost();
            return false;
        }
    }
    return true;
}

bool PharmacyCounter::acknowledgeCancellation(const QString& key, const QString& station)
{
    const FeedCancellation cancellation = cancellationFromKey(key);
    const QString about =
        QStringLiteral("pedido %1 (entrada %2): ").arg(cancellation.orderId, cancellation.zoruId);
    // Kept by the window and tried again at every refresh: logged once until it is written.
    auto failed = [&](const QString& why) {
        if (!m_ackFailureLogged.contains(key)) {
            m_ackFailureLogged.insert(key);
            diaglog::write(QStringLiteral("cancelamento"),
                           about + QStringLiteral("ciente de %1 não gravado (%2); segue pendente e vai de "
                                                  "novo na próxima atualização")
                                       .arg(station, why));
        }
        return false;
    };
    FbConnection* c = connection();
    if (!c)
        return failed(QStringLiteral("sem conexão com o banco do PDV"));
    try {
        const bool written = acknowledgeLateCancellation(*c, cancellation, station);
        m_ackFailureLogged.remove(key);
        diaglog::write(QStringLiteral("cancelamento"),
                       about + (written ? QStringLiteral("ciente gravado, CIENTE_POR = %1").arg(station)
                                        : QStringLiteral("ciente de %1; a tabela do banco não guarda quem "
                                                         "deu ciente")
                                              .arg(station)));
        return true;
    } catch (const ZoruError& e) {
        lost();
        return failed(e.text());
    }
}

} // namespace pos
