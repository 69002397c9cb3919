#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

// Waits until the condition holds, letting events (timers, sockets, paints) run meanwhile; false
// when the time ran out. Use it inside ASSERT_TRUE / EXPECT_TRUE: the QTRY_* macros of QtTest report
// their failures to QtTest, which these GoogleTest programs never read.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}
