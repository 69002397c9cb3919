#pragma once
#include <QDateTime>
#include <atomic>
#include <functional>

// The program's "now". Everything that stamps by the wall clock asks here, so tests move time
// instead of waiting for it. Durations inside one program (a silence, a repeat interval) are
// measured on monotonicMs(), which setting the computer's clock back or forward does not move:
// wall time is for display.
namespace zclock {

QDateTime now();
// Milliseconds on a monotonic clock, from an arbitrary start.
qint64 monotonicMs();
inline QDate today()
{
    return now().date();
}
inline QTime timeNow()
{
    return now().time();
}

// Tests: every later now() answers source(); an empty function goes back to the system clock.
void setSourceForTests(std::function<QDateTime()> source);

// A clock a test sets and moves by hand; installed for the scope of the object.
class ManualClock {
public:
    explicit ManualClock(QDateTime start);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Worker threads may read the clock while the test moves it. Time passing moves both clocks;
    // setting the wall clock (as a person or the network does) moves only the wall clock.
    void advanceSecs(qint64 secs)
    {
        m_msecs += secs * 1000;
        m_mono += secs * 1000;
    }
    void set(const QDateTime& t) { m_msecs = t.toMSecsSinceEpoch(); }
    QDateTime current() const { return QDateTime::fromMSecsSinceEpoch(m_msecs); }
    qint64 monotonic() const { return m_mono; }

private:
    std::atomic<qint64> m_msecs;
    std::atomic<qint64> m_mono{0};
};

} // namespace zclock
