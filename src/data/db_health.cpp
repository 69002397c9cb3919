#include "data/db_health.h"

#include "common/diag_log.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>

namespace {

std::function<qint64()> g_clock;
std::mutex g_clockMutex;

constexpr int kStepsSecs[] = {5, 10, 30};

} // namespace

DbHealth& DbHealth::instance()
{
    static DbHealth* health = [] {
        auto* h = new DbHealth;
        // Lives on the window's thread, whoever asked first, so changed() reaches it there.
        if (QCoreApplication* app = QCoreApplication::instance())
            h->moveToThread(app->thread());
        return h;
    }();
    return *health;
}

qint64 DbHealth::nowMs() const
{
    {
        std::lock_guard lock(g_clockMutex);
        if (g_clock)
            return g_clock();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void DbHealth::setClockForTests(std::function<qint64()> msecs)
{
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(msecs);
}

void DbHealth::resetForTests()
{
    bool was = false;
    {
        std::lock_guard lock(m_mutex);
        was = m_down;
        m_down = false;
        m_failures = 0;
        m_nextProbe = 0;
        m_probing = false;
    }
    if (was)
        announce(false);
}

QString DbHealth::downText()
{
    return QStringLiteral("Banco de dados do PDV não responde!!!");
}

bool DbHealth::mayTry()
{
    const qint64 now = nowMs();
    std::lock_guard lock(m_mutex);
    if (!m_down)
        return true;
    if (m_probing || now < m_nextProbe)
        return false;
    // This caller is the probe; the others wait for what it finds.
    m_probing = true;
    return true;
}

bool DbHealth::down() const
{
    std::lock_guard lock(m_mutex);
    return m_down;
}

// The log's lines are written under the lock, so two threads' changes are logged in the order
// they happened (writing one never waits on the disk).
void DbHealth::reportAnswered()
{
    const qint64 now = nowMs();
    {
        std::lock_guard lock(m_mutex);
        m_probing = false;
        const int failures = std::exchange(m_failures, 0);
        if (!m_down)
            return;
        m_down = false;
        diaglog::write(QStringLiteral("banco"),
                       QStringLiteral("o banco do PDV responde de novo, após %1 s e %2 tentativa(s) sem "
                                      "resposta")
                           .arg(std::max<qint64>(0, now - m_downSince) / 1000)
                           .arg(failures));
    }
    announce(false);
}

void DbHealth::reportFailed(const QString& cause)
{
    const qint64 now = nowMs();
    {
        std::lock_guard lock(m_mutex);
        const int step = std::min<int>(m_failures, std::size(kStepsSecs) - 1);
        const int secs = std::max(1, std::min(kStepsSecs[step], m_longestStepSecs));
        ++m_failures;
        m_probing = false;
        m_nextProbe = now + qint64(secs) * 1000;
        if (m_down)
            return;
        m_down = true;
        m_downSince = now;
        diaglog::write(QStringLiteral("banco"),
                       QStringLiteral("o banco do PDV não responde: %1")
                           .arg(cause.isEmpty() ? QStringLiteral("sem detalhe") : cause));
    }
    announce(true);
}

void DbHealth::setLongestStepSecs(int secs)
{
    std::lock_guard lock(m_mutex);
    m_longestStepSecs = secs > 0 ? secs : 35;
}

void DbHealth::announce(bool down)
{
    // From a worker, the signal is queued to the window's thread by its connection.
    emit changed(down);
}
