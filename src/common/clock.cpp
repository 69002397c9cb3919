/*
 * Gives wall and monotonic time from the system, or from functions a test installs. One mutex
 * guards both functions. A manual clock installs both and clears them when destroyed.
 */
#include "common/clock.h"

#include <QElapsedTimer>
#include <QMutex>

namespace zclock {
namespace {
QMutex sourceMutex;
std::function<QDateTime()> source;
std::function<qint64()> monoSource;
} // namespace

qint64 monotonicMs()
{
    {
        // Held through the call, so ManualClock's destructor waits for a reader still inside its
        // lambda.
        QMutexLocker lock(&sourceMutex);
        if (monoSource)
            return monoSource();
    }
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

QDateTime now()
{
    {
        QMutexLocker lock(&sourceMutex);
        if (source)
            return source();
    }
    return QDateTime::currentDateTime();
}

void setSourceForTests(std::function<QDateTime()> s)
{
    QMutexLocker lock(&sourceMutex);
    source = std::move(s);
}

ManualClock::ManualClock(QDateTime start) : m_msecs(start.toMSecsSinceEpoch())
{
    setSourceForTests([this] { return current(); });
    // Taken only after setSourceForTests has released it: QMutex is not recursive.
    QMutexLocker lock(&sourceMutex);
    monoSource = [this] { return monotonic(); };
}

ManualClock::~ManualClock()
{
    setSourceForTests({});
    QMutexLocker lock(&sourceMutex);
    monoSource = {};
}

} // namespace zclock
