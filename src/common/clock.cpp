#include "common/clock.h"

#include <QElapsedTimer>
#include <QMutex>

namespace zclock {
namespace {
QMutex sourceMutex;
std::function<QDateTime()> source;
std::function<qint64()> monotonicSource;
} // namespace

QDateTime now()
{
    {
        QMutexLocker lock(&sourceMutex);
        if (source)
            return source();
    }
    return QDateTime::currentDateTime();
}

qint64 monotonicMsecs()
{
    {
        QMutexLocker lock(&sourceMutex);
        if (monotonicSource)
            return monotonicSource();
    }
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

void setMonotonicSourceForTests(std::function<qint64()> s)
{
    QMutexLocker lock(&sourceMutex);
    monotonicSource = std::move(s);
}

void setSourceForTests(std::function<QDateTime()> s)
{
    QMutexLocker lock(&sourceMutex);
    source = std::move(s);
}

ManualClock::ManualClock(QDateTime start) : m_msecs(start.toMSecsSinceEpoch())
{
    setSourceForTests([this] { return current(); });
    setMonotonicSourceForTests([this] { return m_monotonic.load(); });
}

ManualClock::~ManualClock()
{
    setSourceForTests({});
    setMonotonicSourceForTests({});
}

} // namespace zclock
