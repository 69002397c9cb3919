#pragma once
#include <QDateTime>
#include <atomic>
#include <functional>

// The program's "now". Everything that ages, expires or stamps by the wall clock asks here, so
// tests move time instead of waiting for it.
namespace zclock {

QDateTime now();
inline QDate today()
{
    return now().date();
}
inline QTime timeNow()
{
    return now().time();
}

// Milliseconds on a clock that only moves forward, for ages and bounds within one run: a wall
// clock set back or forward must not make a kept value young or old.
qint64 monotonicMsecs();

// Tests: every later now() answers source(); an empty function goes back to the system clock.
void setSourceForTests(std::function<QDateTime()> source);
// Tests: every later monotonicMsecs() answers source(); an empty function goes back.
void setMonotonicSourceForTests(std::function<qint64()> source);

// A clock a test sets and moves by hand; installed for the scope of the object.
class ManualClock {
public:
    explicit ManualClock(QDateTime start);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Worker threads may read the clock while the test moves it. Advancing moves the monotonic
    // clock alike; setting the wall time does not (as a workstation's clock set by hand).
    void advanceSecs(qint64 secs)
    {
        m_msecs += secs * 1000;
        m_monotonic += secs * 1000;
    }
    void set(const QDateTime& t) { m_msecs = t.toMSecsSinceEpoch(); }
    QDateTime current() const { return QDateTime::fromMSecsSinceEpoch(m_msecs); }

private:
    std::atomic<qint64> m_msecs;
    std::atomic<qint64> m_monotonic{0};
};

} // namespace zclock
