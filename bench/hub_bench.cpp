// Prints how long the order reads of a list rebuild take against zoru-sim on loopback: one after
// another as the details setting does it, and through TZoru::readOrders.
#include "bench_hub.h"
#include "hub/ZoruUNT.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int latency = argc > 1 ? atoi(argv[1]) : 20;
    const auto hub = startBenchHub(latency);
    zorusim::Simulator& sim = *hub;

    QStringList ids;
    for (int i = 0; i < 20; ++i)
        ids << QString::number(5531 + i);
    TZoru zoru;
    TRetornos warm;
    OrderIdAtual = ids.first();
    zoru.getConsultaPedidoID(false, warm);

    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        for (const QString& id : ids) {
            OrderIdAtual = id;
            TRetornos r;
            zoru.getConsultaPedidoID(false, r);
        }
        const qint64 sequential = t.restart();
        zoru.readOrders(false, ids, 6);
        const qint64 concurrent = t.elapsed();
        std::printf("20 order reads, %d ms hub latency: one by one %lld ms, 6 at once %lld ms\n", latency,
                    static_cast<long long>(sequential), static_cast<long long>(concurrent));
    }
    sim.stop();
    return 0;
}
