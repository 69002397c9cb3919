// Prints what the pharmacy's round adds to each refresh when five counters share one database: the
// heartbeat, the claims of a full page of pending orders and the active count, in one statement on
// a kept connection, as each counter does it after every refresh. Two figures: a page whose orders
// are all printed already (the usual refresh) and a page of new orders the five compete for; and
// beside them what an order load adds (its record of who has the order open, and the read).
//   counters_bench [refreshes per counter (60)]
//   (server and password: the ZORU_TEST_FB_* variables)
#include "common/clock.h"
#include "data/fb_connection.h"
#include "pharmacy/pharmacy_ledger.h"
#include "support/firebird_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Figures {
    double median, p90;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10]};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int refreshes = argc > 1 ? std::atoi(argv[1]) : 60;
    if (!fbtest::configured()) {
        std::fprintf(stderr, "counters_bench: set ZORU_TEST_FB_HOST and ZORU_TEST_FB_PASSWORD\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!fbtest::makeServerWritable(dir.path()))
        return 2;
    const QString db = dir.filePath(QStringLiteral("bench.fdb"));
    fbtest::createFreshDatabase(db);

    constexpr int kCounters = 5;
    std::vector<std::unique_ptr<FbConnection>> connections;
    std::vector<std::unique_ptr<pos::PharmacyLedger>> ledgers;
    for (int i = 0; i < kCounters; ++i) {
        connections.push_back(std::make_unique<FbConnection>());
        fbtest::configure(*connections.back(), db);
        connections.back()->open();
        ledgers.push_back(std::make_unique<pos::PharmacyLedger>(*connections.back()));
        ledgers.back()->prepareTables();
    }
    const QDateTime now = QDateTime::currentDateTime();
    auto page = [](int first) {
        QStringList ids;
        for (int i = 0; i < pos::RoundRequest::kSlots; ++i)
            ids << QString::number(first + i);
        return ids;
    };
    // The usual refresh: the page was printed long ago; every counter's claims are refused.
    const QStringList printed = page(1000);
    QList<QPair<QString, QDateTime>> done;
    for (const QString& id : printed)
        done.append({id, now});
    ledgers[0]->round({QStringLiteral("BALCAO 0"), 35, {}, done, QStringLiteral("b0"), {}});

    std::vector<double> usual, competing, loads;
    QElapsedTimer t;
    for (int r = 0; r < refreshes; ++r) {
        for (int i = 0; i < kCounters; ++i) {
            t.start();
            ledgers[size_t(i)]->round(
                {QStringLiteral("BALCAO %1").arg(i), 35, printed, {}, QStringLiteral("b%1").arg(i), {}});
            usual.push_back(t.nsecsElapsed() / 1e6);
        }
        // A page of new orders: the five claim the same twenty, one after the other.
        const QStringList fresh = page(100000 + r * 100);
        for (int i = 0; i < kCounters; ++i) {
            t.start();
            ledgers[size_t(i)]->round(
                {QStringLiteral("BALCAO %1").arg(i), 35, fresh, {}, QStringLiteral("b%1").arg(i), {}});
            competing.push_back(t.nsecsElapsed() / 1e6);
        }
        // The five load the first new order, as counters looking at the same list do.
        for (int i = 0; i < kCounters; ++i) {
            t.start();
            ledgers[size_t(i)]->opened(QStringLiteral("BALCAO %1").arg(i), fresh.constFirst());
            loads.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    const Figures a = figures(usual);
    const Figures b = figures(competing);
    const Figures c = figures(loads);
    std::printf("pharmacy round, %d counters, one database, %d refreshes each\n", kCounters, refreshes);
    std::printf("  page of %d printed orders: median %.2f ms, p90 %.2f ms\n", pos::RoundRequest::kSlots,
                a.median, a.p90);
    std::printf("  page of %d new orders:     median %.2f ms, p90 %.2f ms\n", pos::RoundRequest::kSlots,
                b.median, b.p90);
    std::printf("  an order load's record and read: median %.2f ms, p90 %.2f ms\n", c.median, c.p90);
    return 0;
}
