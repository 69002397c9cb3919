#include "common/background.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {
std::atomic<int> g_pendingEverywhere{0};
}

BackgroundLane::BackgroundLane()
{
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

BackgroundLane::~BackgroundLane()
{
    stop(2000);
}

void BackgroundLane::postRaw(std::function<void()> job)
{
    if (m_stopping.load())
        return;
    ++m_pending;
    ++g_pendingEverywhere;
    QMetaObject::invokeMethod(m_worker, [this, job = std::move(job)] {
        if (!m_stopping.load())
            job();
        --m_pending;
        --g_pendingEverywhere;
    });
}

bool BackgroundLane::stop(int boundMs, const std::function<void()>& cut, std::function<void()> last)
{
    if (!m_thread.isRunning())
        return true;
    m_stopping.store(true);
    {
        std::lock_guard lock(m_waits->mutex);
        m_waits->stopping = true;
    }
    m_waits->changed.notify_all();
    // Behind whatever is queued (skipped now), then the lane's loop ends.
    QMetaObject::invokeMethod(m_worker, [last = std::move(last)] {
        if (last)
            last();
        QThread::currentThread()->quit();
    });
    if (m_thread.wait(QDeadlineTimer(boundMs))) {
        g_pendingEverywhere -= m_pending.exchange(0);
        return true;
    }
    if (cut)
        cut();
    m_thread.wait();
    g_pendingEverywhere -= m_pending.exchange(0);
    return false;
}

int BackgroundLane::pendingEverywhere()
{
    return g_pendingEverywhere.load();
}
