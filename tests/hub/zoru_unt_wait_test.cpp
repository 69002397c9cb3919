#include "common/busy.h"
#include "common/errors.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "support/condition_wait.h"
#include "support/test_hub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkReply>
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

// The client going with reads in flight ends them at once: each request is cancelled and its reply
// freed, the batch's callback comes once, inside the destructor, with every read failed, and the
// answers the hub sends later find nothing to call.
TEST(HubWait, AClientThatGoesEndsItsReadsInFlight)
{
    TestHub hub;
    hub.sim().setOrderLatencyMs(1500);
    // Replies of earlier requests still waiting to be freed are freed first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto replies = [] { return QCoreApplication::instance()->findChildren<QNetworkReply*>().size(); };
    const qsizetype before = replies();
    auto zoru = std::make_unique<TZoru>();
    const QStringList ids{QStringLiteral("5531"), QStringLiteral("5534")};
    int ends = 0;
    std::vector<OrderRead> got;
    zoru->startOrderReads(false, ids, [&](std::vector<OrderRead> r) {
        ++ends;
        got = std::move(r);
    });
    EXPECT_EQ(replies(), before + 2);
    waitUntil([] { return false; }, 300); // both requests at the hub
    zoru.reset();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(replies(), before);
    ASSERT_EQ(got.size(), 2u);
    for (const OrderRead& r : got)
        EXPECT_EQ(r.error, hubhttp::interruptedText(r.url)) << r.orderId.toStdString();
    // The hub answers both later, to nobody.
    EXPECT_TRUE(waitUntil([&] { return hub.sim().requests().size() == 2; }, 5000));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(ends, 1);
}
