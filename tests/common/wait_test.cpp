#include "common/wait.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>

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

// A bounded wait keeps its bound while the program quits (every local loop then returns at once, so
// no timer fires): the work is cut short on time and the exit is not held.
TEST(Wait, TheBoundHoldsWhileTheProgramQuits)
{
    std::atomic<bool> cut{false};
    bool overrun = false;
    QTimer::singleShot(0, [&] {
        QCoreApplication::exit(0);
        overrun = runWithoutFreezing(
            [&] {
                for (int i = 0; i < 30000 && !cut; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            200, [&] { cut = true; });
    });
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::exec();
    EXPECT_TRUE(overrun);
    EXPECT_LT(waited.elapsed(), 10000);
}
