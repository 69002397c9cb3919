#include "common/busy.h"
#include "common/errors.h"
#include "hub/ZoruUNT.h"
#include "support/test_hub.h"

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
