/*
 * Runs queued jobs one after another on a single thread and winds that thread down. Posting counts
 * a job and queues it; the loop takes it out under the queue mutex but runs it unlocked, so a job
 * may post another. Stopping raises a flag that makes the loop skip ordinary jobs, then wakes
 * waiters, queues the last job and joins.
 */
#include "common/background.h"

namespace {
std::atomic<int> g_pendingEverywhere{0};
}

BackgroundLane::BackgroundLane() : m_thread([this] { run(); })
{
}

BackgroundLane::~BackgroundLane()
{
    stop(2000);
}

void BackgroundLane::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty()) {
                m_finished = true;
                m_queueChanged.notify_all();
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (job.always || !m_stopping.load())
            job.fn();
        // Skipped jobs are counted down too; the last job was never counted, so it is left out.
        if (!job.always) {
            --m_pending;
            --g_pendingEverywhere;
        }
    }
}

void BackgroundLane::postRaw(std::function<void()> job)
{
    if (m_stopping.load())
        return;
    // Counted before queueing, or the lane could finish the job first and take the counts below
    // zero.
    ++m_pending;
    ++g_pendingEverywhere;
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back({std::move(job), false});
    }
    m_queueChanged.notify_all();
}

bool BackgroundLane::stop(int boundMs, const std::function<void()>& cut, std::function<void()> last)
{
    if (!m_thread.joinable())
        return true;
    m_stopping.store(true);
    {
        std::lock_guard lock(m_waits->mutex);
        m_waits->stopping = true;
    }
    m_waits->changed.notify_all();
    bool inTime = false;
    {
        std::unique_lock lock(m_queueMutex);
        // Behind whatever is queued (skipped now), then the lane ends.
        if (last)
            m_queue.push_back({std::move(last), true});
        m_quit = true;
        m_queueChanged.notify_all();
        inTime =
            m_queueChanged.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return m_finished; });
    }
    if (!inTime && cut)
        cut();
    // Has no bound of its own: `boundMs` limits only the wait above.
    m_thread.join();
    g_pendingEverywhere -= m_pending.exchange(0);
    return inTime;
}

int BackgroundLane::pendingEverywhere()
{
    return g_pendingEverywhere.load();
}
