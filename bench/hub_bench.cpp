// Prints how long the order reads of a list rebuild take against zoru-sim on loopback, one after
// another and through TZoru::readOrders (as the rebuild does), over plain HTTP, over HTTPS without
// HTTP/2 and over HTTPS with HTTP/2, with the longest gap between the ticks of a 10 ms timer
// meanwhile (how long the window would not respond).
//
//   build/bench/hub_bench [latency ms (50)]
#include "bench_hub.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_tls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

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
    return 0;
}
