#include "common/busy.h"
#include "common/errors.h"
#include "hub/ZoruUNT.h"
#include "support/condition_wait.h"
#include "support/test_hub.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

// While a request waits on a slow hub the window keeps running its timers, and a second hub
// operation started from one of them is refused without touching the first one's state.
TEST(HubWait, TimersRunAndASecondOperationIsRefused)
{
    TestHub hub;
    hub.sim().setLatencyMs(400);
    TZoru zoru;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);

    bool refused = false, busyDuringWait = false;
    QString orderAtTheTime;
    QTimer::singleShot(100, [&] {
        busyDuringWait = BusyGuard::active() && TZoru::inFlight();
        OrderIdAtual = QStringLiteral("5531");
        TRetornos other;
        try {
            zoru.getConsultaPedidoID(false, other);
        } catch (const HubError&) {
            refused = true;
        }
        try {
            zoru.readOrders(false, {QStringLiteral("5531")});
            refused = false;
        } catch (const HubError&) {
        }
    });

    LimiteFeed = QStringLiteral("2");
    TRetornos feed;
    zoru.getFeedPedidos(false, feed);
    timer.stop();

    EXPECT_GE(ticks, 10);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(busyDuringWait);
    EXPECT_FALSE(TZoru::inFlight());
    EXPECT_EQ(feed.cod_retorno, 200);
    EXPECT_TRUE(JsonRetorno.startsWith(QStringLiteral("[{\"date\""))); // the feed, not the order
    EXPECT_EQ(hub.sim().requests().size(), 1u);
}

// A batch of order reads ends within its total deadline however slowly the hub answers: what has
// not come shows as a read that failed, an answer that comes later touches nothing, and the reads
// started without waiting end the same way.
TEST(HubWait, OrderReadsEndWithinTheBatchDeadline)
{
    TestHub hub;
    TZoru zoru;
    const QStringList ids{QStringLiteral("5531"), QStringLiteral("5534"), QStringLiteral("5536")};
    const int deadline = TZoru::batchDeadlineMs();
    TZoru::setBatchDeadlineMs(800);
    hub.sim().setOrderLatencyMs(3000);

    QElapsedTimer waited;
    waited.start();
    const std::vector<OrderRead> reads = zoru.readOrders(false, ids);
    EXPECT_LT(waited.elapsed(), 2500);
    ASSERT_EQ(reads.size(), 3u);
    for (const OrderRead& r : reads) {
        EXPECT_TRUE(r.failed()) << r.orderId.toStdString();
        EXPECT_EQ(r.status, 0);
    }

    bool ended = false;
    std::vector<OrderRead> started;
    waited.restart();
    zoru.startOrderReads(false, ids, [&](std::vector<OrderRead> r) {
        started = std::move(r);
        ended = true;
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(waitUntil([&] { return ended; }, 2500));
    EXPECT_EQ(started.size(), 3u);

    // The late answers of both batches come and go without effect; a fast hub is read in full.
    hub.sim().setOrderLatencyMs(0);
    waitUntil([] { return false; }, 3500);
    const std::vector<OrderRead> again = zoru.readOrders(false, ids);
    for (const OrderRead& r : again)
        EXPECT_EQ(r.status, 200) << r.orderId.toStdString() << r.error.toStdString();
    TZoru::setBatchDeadlineMs(deadline);
}
