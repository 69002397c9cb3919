// Prints how long a list rebuild with the details setting on takes against zoru-sim with 50 ms
// of latency, over plain HTTP, over HTTPS without HTTP/2 and over HTTPS with HTTP/2, and the longest
// gap between the ticks of a 10 ms timer meanwhile (how long the window would not respond); then,
// on each road, the same for a 5 MB feed, for a feed at the answer size limit and for a 2 MB order
// document. With the order documents kept between refreshes, the rebuild of an unchanged feed
// against the feed read alone (in feed round trips).
//
//   build/bench/list_bench [latency ms (50)] [--short: the rebuilds only]
#include "bench_hub.h"
#include "common/errors.h"
#include "data/memtable.h"
#include "hub/RootUnit.h"
#include "hub/ZoruUNT.h"
#include "hub/feed_parse.h"
#include "hub/hub_http.h"
#include "hub/hub_tls.h"
#include "orders/feed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// An order document of at least `bytes` bytes: the header of an order and item after item.
std::string largeOrderDocument(size_t bytes)
{
    std::string doc = "{\n  \"code\": \"ZR-GRANDE\",\n  \"status\": \"CREATED\",\n"
                      "  \"channel_out\": { \"name\": \"Loja Própria\" },\n"
                      "  \"values_amount\": { \"total\": 1234.5 },\n  \"items\": [\n";
    for (int i = 0; doc.size() < bytes; ++i) {
        doc += i ? ",\n" : "";
        doc += "    {\n      \"name\": \"Produto " + std::to_string(i) +
               " com uma descrição longa como as dos marketplaces costumam ser\",\n"
               "      \"quantity\": 1,\n      \"external_sku\": \"SKU-" +
               std::to_string(i) +
               "\",\n"
               "      \"sku\": { \"sku\": \"" +
               std::to_string(100000 + i) + "\", \"ean\": \"7891234567895\", \"external_id\": \"X" +
               std::to_string(i) +
               "\" },\n"
               "      \"values_amount\": { \"unit\": 2.5, \"total\": 2.5, \"discount\": 0 }\n    }";
    }
    return doc + "\n  ]\n}\n";
}

QString readFeedText()
{
    LimiteFeed = QStringLiteral("20");
    TRetornos r;
    HubClient->getFeedPedidos(false, r);
    return JsonRetorno;
}

// The rebuild with details on, five times: the median time and the longest timer gap of all.
Run rebuilds(MemTable& list, MemTable& cancelled)
{
    std::vector<qint64> ms;
    qint64 gap = 0;
    for (int round = 0; round < 5; ++round) {
        const Run r = measure([&] {
            PedidoAtual = std::make_unique<TRootDTO>();
            orders::rebuildOrderList(readFeedText(), true, false, QStringLiteral("Todos"), list, cancelled);
        });
        ms.push_back(r.ms);
        gap = std::max(gap, r.longestGapMs);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], gap};
}

// The rebuild of an unchanged feed whose orders are all kept, against the feed read alone: how
// many feed round trips a refresh costs, and the order reads it makes (none).
void keptRebuilds(zorusim::Simulator& sim, const char* road, int latency, MemTable& list, MemTable& cancelled)
{
    orders::DocumentCache documents;
    const size_t entries = orders::rebuildOrderList(readFeedText(), true, false, QStringLiteral("Todos"),
                                                    list, cancelled, nullptr, &documents)
                               .size();
    std::vector<qint64> feedMs, keptMs;
    qint64 gap = 0;
    sim.clearLog();
    for (int round = 0; round < 5; ++round) {
        feedMs.push_back(measure([] { readFeedText(); }).ms);
        const Run r = measure([&] {
            orders::rebuildOrderList(readFeedText(), true, false, QStringLiteral("Todos"), list, cancelled,
                                     nullptr, &documents);
        });
        keptMs.push_back(r.ms);
        gap = std::max(gap, r.longestGapMs);
    }
    int orderReads = 0;
    for (const zorusim::Request& r : sim.requests())
        orderReads += r.method == "GET" && r.target.rfind("/v2/orders/feed", 0) != 0;
    std::sort(feedMs.begin(), feedMs.end());
    std::sort(keptMs.begin(), keptMs.end());
    const qint64 feed = feedMs[feedMs.size() / 2], kept = keptMs[keptMs.size() / 2];
    std::printf(
        "rebuild with details, %zu unchanged entries (%d rows) kept, %d ms hub latency, %-14s: median %lld "
        "ms "
        "(feed read alone %lld ms: %.2f feed round trips), %d order reads in 5 rebuilds, longest timer gap "
        "%lld ms\n",
        entries, list.recordCount(), latency, road, static_cast<long long>(kept),
        static_cast<long long>(feed), feed > 0 ? double(kept) / double(feed) : 0.0, orderReads,
        static_cast<long long>(gap));
    std::fflush(stdout);
}

// The largest answers: a long feed, a feed at the size limit, a large order document.
void largeAnswers(zorusim::Simulator& sim, const char* road, MemTable& list, MemTable& cancelled)
{
    // A feed far beyond the page size: 10,000 entries, about 5 MB, read and listed in one go.
    QStringList entries;
    const QString filler(420, QLatin1Char('x'));
    for (int i = 0; i < 10000; ++i)
        entries << QStringLiteral(
                       R"({"id":%1,"order_id":%2,"date":"2024-03-05T14:30:00.000Z","status":"CREATED",)"
                       R"("nota":"%3"})")
                       .arg(100000 + i)
                       .arg(200000 + i)
                       .arg(filler);
    sim.setFeedBody(("[" + entries.join(QLatin1Char(',')) + "]").toStdString());
    const Run big = measure([&] {
        orders::rebuildOrderList(readFeedText(), false, false, QStringLiteral("Todos"), list, cancelled);
    });
    std::printf("%-14s feed of 10000 entries (%.1f MB): rebuild %lld ms, longest timer gap %lld ms\n", road,
                double(entries.join(QLatin1Char(',')).size()) / 1e6, static_cast<long long>(big.ms),
                static_cast<long long>(big.longestGapMs));

    // The worst a hub can send within the size limit: as many short entries as fit in 16 MB.
    std::string packed = "[";
    for (int i = 0; packed.size() + 100 < size_t(hubhttp::kMaxAnswerBytes); ++i)
        packed +=
            (i ? "," : "") + QStringLiteral(R"({"id":%1,"order_id":%2,"date":"2024-03-05T14:30:00.000Z",)"
                                            R"("status":"CREATED"})")
                                 .arg(1000000 + i)
                                 .arg(2000000 + i)
                                 .toStdString();
    packed += "]";
    sim.setFeedBody(packed);
    const Run full = measure([&] {
        orders::rebuildOrderList(readFeedText(), false, false, QStringLiteral("Pendentes"), list, cancelled);
    });
    std::printf("%-14s feed of %d short entries at the 16 MB size limit: rebuild %lld ms, longest timer gap "
                "%lld ms\n",
                road, list.recordCount(), static_cast<long long>(full.ms),
                static_cast<long long>(full.longestGapMs));

    // One order of the page answers a 2 MB document (thousands of items, indented as a hub may
    // send it): the rebuild with details on compacts and parses it.
    sim.setFeedBody(std::string());
    const std::string bigOrder = largeOrderDocument(2 * 1000 * 1000);
    const std::string first = parseFeed(readFeedText()).front().orderId.toStdString();
    sim.setOrderBodyFor(first, bigOrder);
    const Run heavy = measure([&] {
        PedidoAtual = std::make_unique<TRootDTO>();
        orders::rebuildOrderList(readFeedText(), true, false, QStringLiteral("Todos"), list, cancelled);
    });
    sim.setOrderBodyFor(first, std::string());
    std::printf("%-14s rebuild with details, one order document of %.1f MB: rebuild %lld ms, longest timer "
                "gap %lld ms\n",
                road, double(bigOrder.size()) / 1e6, static_cast<long long>(heavy.ms),
                static_cast<long long>(heavy.longestGapMs));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const int latency = argc > 1 ? atoi(argv[1]) : 50;
    const bool large = !(argc > 2 && QByteArray(argv[2]) == "--short");
    HubClient = std::make_unique<TZoru>();
    MemTable list, cancelled;

    qint64 plainMs = 0;
    for (const Road road : {Road::Http, Road::Https, Road::Http2}) {
        const auto hub = startBenchHub(latency, road);
        // Warm up: the connections to the hub are made once and then kept alive (and, over HTTPS,
        // the trust list is built once).
        PedidoAtual = std::make_unique<TRootDTO>();
        orders::rebuildOrderList(readFeedText(), true, false, QStringLiteral("Todos"), list, cancelled);
        const Run r = rebuilds(list, cancelled);
        if (road == Road::Http)
            plainMs = r.ms;
        std::printf("rebuild with details, %d rows, %d ms hub latency, %-14s: median %lld ms (%+.0f %% of "
                    "HTTP, %.2f round trips), longest timer gap %lld ms\n",
                    list.recordCount(), latency, roadName(road), static_cast<long long>(r.ms),
                    plainMs > 0 ? 100.0 * double(r.ms - plainMs) / double(plainMs) : 0.0,
                    latency > 0 ? double(r.ms) / latency : 0.0, static_cast<long long>(r.longestGapMs));
        std::fflush(stdout);
        keptRebuilds(hub->sim(), roadName(road), latency, list, cancelled);
        if (large)
            largeAnswers(hub->sim(), roadName(road), list, cancelled);
    }
    std::printf("system CA store read %d time(s) in the run\n", hubtls::systemStoreReads());
    HubClient.reset();
    return 0;
}
