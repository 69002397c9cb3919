/*
 * Finds orders cancelled at the hub after they had already been sent to the point of sale or
 * printed, and words the warning for the operator. Candidates are gathered from two feed tables
 * without repeats, then weighed against what was already told, sent or printed, and each one left
 * to tell is turned into text. The functions keep no state of their own: what was told before
 * comes in through the look passed by the caller.
 */
#include "pos/late_cancel.h"

#include "data/memtable.h"

namespace pos {

namespace {

const QString kCanceled = QStringLiteral("CANCELED");
const QString kRequest = QStringLiteral("CANCELLATION_REQUEST");

// Gives "ÀS 14:05" when the time is known; otherwise only the day is shown, so no made-up hour
// reaches the operator.
QString momentText(const QDateTime& at, bool timeKnown)
{
    if (timeKnown)
        return QStringLiteral("ÀS ") + at.toString(QStringLiteral("HH:mm"));
    return QStringLiteral("EM ") + at.date().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

std::vector<FeedCancellation> feedCancellations(const MemTable& list, const MemTable& cancelled)
{
    std::vector<FeedCancellation> out;
    QSet<QString> seen;
    auto add = [&](const QString& zoruId, const QString& orderId, const QString& status) {
        FeedCancellation c{orderId, zoruId, status};
        // Rows without an order id are dropped, as nothing could be looked up for them. The key is
        // recorded before the move, which may empty c.
        if (!orderId.isEmpty() && !seen.contains(c.key())) {
            seen.insert(c.key());
            out.push_back(std::move(c));
        }
    };
    // A table that is not open simply adds no candidates.
    if (cancelled.isOpen())
        for (const QStringList& r : cancelled.select(
                 QString(), {QStringLiteral("CANCELADOS_ZORUID"), QStringLiteral("CANCELADOS_ORDERID")}))
            add(r[0], r[1], kCanceled);
    if (list.isOpen())
        for (const QStringList& r :
             list.select(QStringLiteral("STATUS = '%1' ").arg(kRequest),
                         {QStringLiteral("ZORUID"), QStringLiteral("ORDERID"), QStringLiteral("STATUS")}))
            // The table compares without regard to case; the hub's codes are exact.
            if (r[2] == kRequest)
                add(r[0], r[1], kRequest);
    return out;
}

LateDecision decideLateCancellations(const std::vector<FeedCancellation>& candidates, const PosLook& look,
                                     const std::function<std::optional<PrintedAt>(const QString&)>& printedAt)
{
    LateDecision d;
    for (const FeedCancellation& c : candidates) {
        // Already told: reported as settled and not told again.
        if (look.told.contains(c.key())) {
            d.settled.insert(c.key());
            continue;
        }
        const auto sent = look.sent.constFind(c.orderId);
        // Sent wins over printed, so an order that was both gets one warning, the one about the
        // point of sale.
        if (sent != look.sent.constEnd()) {
            d.tell.push_back({c, true, *sent, true});
            continue;
        }
        // The callback may be empty, and then printing is not considered. A candidate neither sent
        // nor printed lands in neither list, so a later call can still decide on it.
        if (printedAt)
            if (const std::optional<PrintedAt> printed = printedAt(c.orderId))
                d.tell.push_back({c, false, printed->at, printed->timeKnown});
    }
    return d;
}

QString lateCancellationText(const LateCancellation& c)
{
    if (c.sent)
        return QStringLiteral("O PEDIDO Nº %1 FOI CANCELADO NA ZORU,\rMAS JÁ FOI ENVIADO PARA O PDV %2.\r"
                              "CANCELE-O NO DIZIVEZO E NÃO ENTREGUE!!!")
            .arg(c.cancellation.orderId, momentText(c.at, c.timeKnown));
    return QStringLiteral("O PEDIDO Nº %1 FOI CANCELADO NA ZORU,\rMAS JÁ FOI IMPRESSO %2.\r"
                          "NÃO O SEPARE E NÃO ENTREGUE!!!")
        .arg(c.cancellation.orderId, momentText(c.at, c.timeKnown));
}

} // namespace pos
