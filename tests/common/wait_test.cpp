#include "common/wait.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

// The window must keep painting while a call waits: a 10 ms timer keeps firing.
TEST(Wait, TimersKeepFiringWhileWorkRunsOnAWorker)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    runWithoutFreezing([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    EXPECT_GE(ticks, 5);
}

TEST(Wait, WorkerExceptionsReachTheCaller)
{
    EXPECT_THROW(runWithoutFreezing([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(Wait, SignalWaitEndsOnTimeout)
{
    EXPECT_FALSE(waitForSignal([](const std::function<void()>&) {}, 50));
    EXPECT_TRUE(waitForSignal([](const std::function<void()>& done) { done(); }, 50));
}
