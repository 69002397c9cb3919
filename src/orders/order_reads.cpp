// The order reads of a list rebuild with the details setting on.
#include "common/errors.h"
#include "common/text.h"
#include "data/memtable.h"
#include "hub/RootUnit.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_rules.h"
#include "orders/feed.h"

#include <QHash>
#include <QSet>

namespace orders {

namespace {

// The orders of `ids` read at once; when the batch cannot start, every read fails as one after the
// other would have.
std::vector<OrderRead> readAll(bool production, const QStringList& ids)
{
    try {
        if (!HubClient)
            throw HubError(QStringLiteral("CLIENTE DA ZORU NÃO CRIADO!!!"));
        return HubClient->readOrders(production, ids);
    } catch (const ZoruError& e) {
        std::vector<OrderRead> reads(size_t(ids.size()));
        for (size_t i = 0; i < reads.size(); ++i) {
            reads[i].orderId = ids[qsizetype(i)];
            reads[i].production = production;
            reads[i].error = e.text();
        }
        return reads;
    }
}

// The three values a row shows of an order's document.
OrderExtras extrasOf(const TRootDTO& doc)
{
    return {doc.Code(), moneyText(doc.ValuesAmount()->Total()), doc.ChannelOut()->Name()};
}

// Each entry's values: its order's kept document, else what was read of it now.
std::vector<OrderExtras> shownExtras(const std::vector<FeedEntry>& entries, const DocumentCache* documents,
                                     const QHash<QString, OrderExtras>& readNow)
{
    std::vector<OrderExtras> extras;
    extras.reserve(entries.size());
    for (const FeedEntry& e : entries) {
        const DocumentCache::Kept* kept = documents ? documents->find(e.orderId) : nullptr;
        extras.push_back(kept ? kept->extras : readNow.value(e.orderId));
    }
    return extras;
}

// One read applied as getConsultaPedidoID would leave it, and parsed into a document of its own:
// false when the read failed or found no order. A large order is parsed while the window keeps
// painting.
bool parseRead(const OrderRead& read, OrderExtras& x, std::unique_ptr<TRootDTO>& doc)
{
    try {
        TRetornos ret;
        if (HubClient)
            HubClient->applyOrderRead(read, ret);
        if (ret.cod_retorno != 200 || JsonRetorno.isEmpty())
            return false;
        OrderText order = OrderText::readWithoutFreezing(JsonRetorno);
        doc = std::make_unique<TRootDTO>();
        doc->fill(std::move(order));
        x = extrasOf(*doc);
        return true;
    } catch (const ZoruError&) {
        return false; // ignored: the row stays empty
    }
}

} // namespace

std::vector<OrderExtras> keptExtras(const std::vector<FeedEntry>& entries, const DocumentCache& documents)
{
    return shownExtras(entries, &documents, {});
}

std::vector<OrderExtras> readOrderExtras(const std::vector<FeedEntry>& entries, bool production,
                                         DocumentCache* documents)
{
    // An order listed twice (one entry per status) is read once: within one rebuild the hub
    // answers the same document for it.
    QStringList ids;
    QSet<QString> seen;
    for (const FeedEntry& e : entries)
        if (!seen.contains(e.orderId)) {
            seen.insert(e.orderId);
            ids << e.orderId;
        }
    const QStringList toRead = documents ? documents->plan(entries, hubrules::baseUrl(production)) : ids;

    // Each row shows its own order's document: a read that failed leaves the row empty, never
    // with the order before it (or with the document kept, while it is young enough).
    QHash<QString, OrderExtras> readNow;
    for (const OrderRead& read : readAll(production, toRead)) {
        OrderExtras x;
        std::unique_ptr<TRootDTO> doc;
        const bool ok = parseRead(read, x, doc);
        if (ok) {
            readNow.insert(read.orderId, x);
            PedidoAtual = std::move(doc);
        }
        if (documents && ok)
            documents->store(read.orderId, x, JsonRetorno);
        else if (documents)
            documents->readFailed(read.orderId);
    }

    std::vector<OrderExtras> extras = shownExtras(entries, documents, readNow);
    if (!entries.empty())
        OrderIdAtual = entries.back().orderId;
    if (documents)
        documents->trim();
    return extras;
}

std::vector<ParsedRead> parseOrderReads(const std::vector<OrderRead>& reads)
{
    std::vector<ParsedRead> out;
    out.reserve(reads.size());
    for (const OrderRead& read : reads) {
        ParsedRead p;
        p.orderId = read.orderId;
        // What parseRead takes for an order, from the read itself instead of the shared state.
        if (!read.failed() && read.status == 200 && !read.json.isEmpty()) {
            try {
                TRootDTO doc;
                doc.fill(OrderText(read.json));
                p.extras = extrasOf(doc);
                p.json = read.json;
                p.ok = true;
            } catch (const ZoruError&) {
            }
        }
        out.push_back(std::move(p));
    }
    return out;
}

void fillInOrderReads(const std::vector<ParsedRead>& reads, DocumentCache& documents, MemTable& list)
{
    QHash<QString, QStringList> values;
    for (const ParsedRead& r : reads) {
        if (r.ok)
            documents.store(r.orderId, r.extras, r.json);
        else
            documents.readFailed(r.orderId);
        const DocumentCache::Kept* kept = documents.find(r.orderId);
        const OrderExtras x = kept ? kept->extras : OrderExtras();
        values.insert(r.orderId, {x.code, x.total, x.marketplace});
    }
    if (list.isOpen() && list.fieldCount() > 0)
        list.setValuesByKey(
            QStringLiteral("ORDERID"),
            {QStringLiteral("CODIGOZORU"), QStringLiteral("TOTALLISTA"), QStringLiteral("MARKETPLACE")},
            values);
    documents.trim();
}

} // namespace orders
