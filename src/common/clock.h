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

// Tests: every later now() answers source(); an empty function goes back to the system clock.
void setSourceForTests(std::function<QDateTime()> source);

// A clock a test sets and moves by hand; installed for the scope of the object.
class ManualClock {
public:
    explicit ManualClock(QDateTime start);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Worker threads may read the clock while the test moves it.
    void advanceSecs(qint64 secs) { m_msecs += secs * 1000; }
    void set(const QDateTime& t) { m_msecs = t.toMSecsSinceEpoch(); }
    QDateTime current() const { return QDateTime::fromMSecsSinceEpoch(m_msecs); }

private:
    std::atomic<qint64> m_msecs;
};

} // namespace zclock
