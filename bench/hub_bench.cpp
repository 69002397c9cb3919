// Prints how long the order reads of a list rebuild take against zoru-sim on loopback, one after
// another and through TZoru::readOrders (as the rebuild does), over plain HTTP, over HTTPS without
// HTTP/2 and over HTTPS with HTTP/2, with the longest gap between the ticks of a 10 ms timer
// meanwhile (how long the window would not respond). Then the hub requests of one counter over an
// hour of arrivals and status changes with the details setting on, with the order documents kept
// between refreshes and read at every refresh.
//
//   build/bench/hub_bench [latency ms (50)]
#include "bench_hub.h"
#include "common/clock.h"
#include "data/memtable.h"
#include "hub/RootUnit.h"
#include "hub/ZoruUNT.h"
#include "hub/feed_parse.h"
#include "hub/hub_tls.h"
#include "orders/feed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

std::vector<FeedEntry> feedNow()
{
    LimiteFeed = QStringLiteral("20");
    TRetornos r;
    HubClient->getFeedPedidos(false, r);
    return parseFeed(JsonRetorno);
}

void commitEntries(const std::vector<FeedEntry>& entries)
{
    for (const FeedEntry& e : entries) {
        ZoruIdAtual = e.id;
        OrderIdAtual = e.orderId;
        TRetornos r;
        HubClient->putCommitFeed(false, r);
    }
}

struct HourFigures {
    int refreshes = 0;
    int feedReads = 0;
    int orderReads = 0;
    int entryChanges = 0; // orders that came onto the feed or changed their entries there
};

// One counter's hour: a new order every 45 s (as the demo's hub), one in four confirmed 2 minutes
// later, each handed off (its entries committed) 3 to 14 minutes after it came; a refresh every
// 35 s. The hand-offs' own requests are not counted.
HourFigures counterHour(int maxAgeMinutes)
{
    const auto hub = startBenchHub(0, Road::Http);
    zorusim::Simulator& sim = hub->sim();
    zclock::ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    // The sample orders were handled before the hour.
    for (std::vector<FeedEntry> f = feedNow(); !f.empty(); f = feedNow())
        commitEntries(f);

    struct Order {
        int confirmAt = -1;
        int handOffAt = 0;
    };
    std::map<QString, Order> orders;
    orders::DocumentCache documents;
    documents.setMaxAgeMinutes(maxAgeMinutes);
    MemTable list, cancelled;
    QHash<QString, QString> before;
    HourFigures h;
    sim.clearLog();
    int arrivals = 0;
    for (int t = 0; t < 3600; t += 35) {
        clock.advanceSecs(t == 0 ? 0 : 35);
        for (; arrivals * 45 <= t; ++arrivals) {
            const QString id = QString::number(sim.arriveOrder());
            orders[id] = {arrivals % 4 == 0 ? arrivals * 45 + 120 : -1,
                          arrivals * 45 + (3 + arrivals * 7 % 12) * 60};
        }
        for (auto& [id, o] : orders)
            if (o.confirmAt >= 0 && o.confirmAt <= t) {
                sim.cancelOrder(id.toLongLong(), "CONFIRMED");
                o.confirmAt = -1;
            }
        LimiteFeed = QStringLiteral("20");
        TRetornos r;
        HubClient->getFeedPedidos(false, r);
        const std::vector<FeedEntry> entries = orders::rebuildOrderList(
            JsonRetorno, true, false, QStringLiteral("Todos"), list, cancelled, nullptr, &documents);
        ++h.refreshes;
        const QHash<QString, QString> now = orders::announcements(entries);
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            h.entryChanges += before.value(it.key()) != it.value();
        before = now;

        std::vector<FeedEntry> due;
        for (const FeedEntry& e : entries)
            if (orders.count(e.orderId) && orders[e.orderId].handOffAt <= t)
                due.push_back(e);
        commitEntries(due);
    }
    for (const zorusim::Request& r : sim.requests()) {
        if (r.method != "GET")
            continue;
        if (r.target.rfind("/v2/orders/feed", 0) == 0)
            ++h.feedReads;
        else
            ++h.orderReads;
    }
    return h;
}

void printHour(const char* how, const HourFigures& h)
{
    const int beyond = h.orderReads - h.entryChanges;
    std::printf(
        "one counter-hour, %s: %d refreshes, %d hub requests (%d feed reads + %d order reads); %d entry "
        "changes; order reads beyond one per change: %d (%.2f per counter-minute); order reads per "
        "counter-minute %.2f\n",
        how, h.refreshes, h.feedReads + h.orderReads, h.feedReads, h.orderReads, h.entryChanges, beyond,
        beyond / 60.0, h.orderReads / 60.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int latency = argc > 1 ? atoi(argv[1]) : 50;

    QStringList ids;
    for (int i = 0; i < 20; ++i)
        ids << QString::number(5531 + i);
    for (const Road road : {Road::Http, Road::Https, Road::Http2}) {
        const auto hub = startBenchHub(latency, road);
        TZoru zoru;
        TRetornos warm;
        OrderIdAtual = ids.first();
        zoru.getConsultaPedidoID(false, warm);
        for (int round = 0; round < 3; ++round) {
            const Run sequential = measure([&] {
                for (const QString& id : ids) {
                    OrderIdAtual = id;
                    TRetornos r;
                    zoru.getConsultaPedidoID(false, r);
                }
            });
            int failed = 0;
            const Run together = measure([&] {
                for (const OrderRead& r : zoru.readOrders(false, ids))
                    failed += r.failed() ? 1 : 0;
            });
            std::printf("20 order reads, %d ms hub latency, %-14s: one by one %4lld ms (gap %lld ms), as the "
                        "rebuild reads them %4lld ms (gap %lld ms)%s\n",
                        latency, roadName(road), static_cast<long long>(sequential.ms),
                        static_cast<long long>(sequential.longestGapMs), static_cast<long long>(together.ms),
                        static_cast<long long>(together.longestGapMs), failed ? " FAILED READS" : "");
        }
    }
    std::printf("system CA store read %d time(s) in the run\n", hubtls::systemStoreReads());

    HubClient = std::make_unique<TZoru>();
    PedidoAtual = std::make_unique<TRootDTO>();
    printHour("documents kept up to 10 min (detalhesmaxidade=10)", counterHour(10));
    printHour("every order read at every refresh (detalhesmaxidade=0)", counterHour(0));
    HubClient.reset();
    return 0;
}
