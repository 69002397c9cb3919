#include "common/clock.h"

#include <QMutex>

namespace zclock {
namespace {
QMutex sourceMutex;
std::function<QDateTime()> source;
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

void setSourceForTests(std::function<QDateTime()> s)
{
    QMutexLocker lock(&sourceMutex);
    source = std::move(s);
}

ManualClock::ManualClock(QDateTime start) : m_msecs(start.toMSecsSinceEpoch())
{
    setSourceForTests([this] { return current(); });
}

ManualClock::~ManualClock()
{
    setSourceForTests({});
}

} // namespace zclock
