/*
 * Turns a page of the hub's feed into alerts for orders cancelled after they were handed off or
 * printed. feedCancellations picks the candidates, decideLateCancellations sorts them by what the
 * database read found, and lateCancellationText words each alert. No state is kept between calls,
 * so a candidate left undecided has to be passed in again.
 */
#include "pharmacy/late_cancel.h"

#include "orders/feed.h"
#include "orders/status_vocabulary.h"

namespace pos {

namespace {

const QString kCanceled = QString::fromLatin1(kCanceledCode);
const QString kRequest = QString::fromLatin1(kCancellationRequestCode);

QString momentText(const QDateTime& at, bool timeKnown)
{
    if (timeKnown)
        return QStringLiteral("ÀS ") + at.toString(QStringLiteral("HH:mm"));
    return QStringLiteral("EM ") + at.date().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

std::vector<FeedCancellation> feedCancellations(const std::vector<FeedEntry>& feed)
{
    std::vector<FeedCancellation> out;
    QSet<QString> seen;
    // The list's own rule, so a request the list drops for its order's "CANCELED" entry is no
    // second cancellation of that order.
    const std::vector<bool> kept = orders::retainedEntries(feed);
    for (size_t i = 0; i < feed.size(); ++i) {
        const FeedEntry& e = feed[i];
        // The hub's codes are exact.
        if (e.status != kCanceled && !(e.status == kRequest && kept[i]))
            continue;
        FeedCancellation c{e.orderId, e.id, e.status};
        // Two entries of one order give two candidates, as the key holds both ids; an entry
        // without an order id is dropped.
        if (!e.orderId.isEmpty() && !seen.contains(c.key())) {
            seen.insert(c.key());
            out.push_back(std::move(c));
        }
    }
    return out;
}

LateDecision decideLateCancellations(const std::vector<FeedCancellation>& candidates, const PosLook& look,
                                     const std::function<std::optional<PrintedAt>(const QString&)>& printedAt)
{
    LateDecision d;
    for (const FeedCancellation& c : candidates) {
        // Tested before `told`, since the database read puts an acknowledged key in both sets: the
        // other way round it would never be settled.
        if (look.acknowledged.contains(c.key())) {
            d.settled.insert(c.key());
            continue;
        }
        // Noted already: the table's read says whether to show it here.
        if (look.told.contains(c.key()))
            continue;
        const auto sent = look.sent.constFind(c.orderId);
        if (sent != look.sent.constEnd()) {
            // A hand-off takes precedence: an order both sent and printed gets one alert, the sent
            // one.
            d.tell.push_back({c, true, *sent, true, {}, false});
            continue;
        }
        // The callback may be empty; then only orders that were sent are told.
        if (printedAt)
            if (const std::optional<PrintedAt> printed = printedAt(c.orderId))
                d.tell.push_back({c, false, printed->at, printed->timeKnown, {}, false});
    }
    return d;
}

FeedCancellation cancellationFromKey(const QString& key)
{
    // Feed entry ids carry no "|"; an order id might.
    const qsizetype bar = key.lastIndexOf(QLatin1Char('|'));
    // "A|7|55" gives order "A|7" and entry "55"; the status is not in the key and stays empty.
    return FeedCancellation{key.left(bar), key.mid(bar + 1), QString()};
}

QString lateCancellationText(const LateCancellation& c)
{
    if (c.sent)
        return QStringLiteral("O PEDIDO Nº %1 FOI CANCELADO NA ZORU,\rMAS JÁ FOI ENVIADO PARA O PDV %2.\r"
                              "CANCELE-O NO DIZIVEZO E NÃO ENTREGUE!!!")
            .arg(c.cancellation.orderId, momentText(c.at, c.timeKnown));
    return QStringLiteral("O PEDIDO Nº %1 FOI CANCELADO NA ZORU,\rMAS JÁ FOI IMPRESSO %2.\r"
                          "CANCELE-O NO DIZIVEZO E NÃO ENTREGUE!!!")
        .arg(c.cancellation.orderId, momentText(c.at, c.timeKnown));
}

} // namespace pos
