#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// One thread of its own for work the program starts by itself (the pharmacy's round, the
// cancellation check, the record of an opened order): the jobs run one after another there, in the
// order posted, and what each found comes back to the window's thread, so no such job ever holds
// the operator's input. Whatever a job uses it owns, or the lane's owner keeps alive until stop().
class BackgroundLane {
public:
    BackgroundLane();
    // Stops the lane (stop() with a short bound) if its owner has not.
    ~BackgroundLane();
    BackgroundLane(const BackgroundLane&) = delete;
    BackgroundLane& operator=(const BackgroundLane&) = delete;

    // Runs `work` on the lane; then `done` with its result on `context`'s thread, unless `context`
    // is gone by then. Nothing runs once stop() has begun.
    template <typename R> void post(QObject* context, std::function<R()> work, std::function<void(R)> done)
    {
        QPointer<QObject> guard(context);
        postRaw([guard, work = std::move(work), done = std::move(done)] {
            auto result = std::make_shared<R>(work());
            // Through the application object, which outlives the lane: `context` may go meanwhile.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [guard, done, result] {
                if (guard)
                    done(std::move(*result));
            });
        });
    }
    // Jobs posted and not yet ended.
    int pending() const { return m_pending.load(); }

    // Runs `start` on the window's thread with a `finish` callback and waits on the lane for the
    // value it is given, at most `boundMs`: nothing when the bound passes or the lane stops.
    template <typename R>
    std::optional<R> askWindowThread(std::function<void(std::function<void(R)> finish)> start, int boundMs)
    {
        auto slot = std::make_shared<Slot<R>>();
        // A late answer (after the bound, or after the lane has gone) only fills the slot.
        std::shared_ptr<Waits> waits = m_waits;
        auto finish = [slot, waits](R value) {
            {
                std::lock_guard lock(waits->mutex);
                if (slot->value)
                    return;
                slot->value.emplace(std::move(value));
            }
            waits->changed.notify_all();
        };
        QMetaObject::invokeMethod(QCoreApplication::instance(), [start, finish] { start(finish); });
        std::unique_lock lock(waits->mutex);
        waits->changed.wait_for(lock, std::chrono::milliseconds(boundMs),
                                [&] { return slot->value.has_value() || waits->stopping; });
        return std::move(slot->value);
    }

    // Ends the lane: no job that has not started runs any more, waits inside askWindowThread end at
    // once, `last` (when given) runs on the lane after the job under way, and all that is waited for
    // at most `boundMs`; past it `cut` runs (to end that wait from outside) and the lane is waited
    // for until it has ended. True when it ended within the bound.
    bool stop(int boundMs, const std::function<void()>& cut = {}, std::function<void()> last = {});
    bool stopping() const { return m_stopping.load(); }

    // Jobs of every lane posted and not yet ended (tests settle on it).
    static int pendingEverywhere();

private:
    template <typename R> struct Slot {
        std::optional<R> value;
    };
    void postRaw(std::function<void()> job);
    void run();

    // A plain queue, not the thread's event loop: a wait inside a job (a socket's local loop) must
    // never run the next job inside it.
    struct Job {
        std::function<void()> fn;
        bool always = false; // the last job, run even while stopping
    };
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<Job> m_queue;
    bool m_quit = false;
    bool m_finished = false;
    std::thread m_thread;
    std::atomic<int> m_pending{0};
    std::atomic<bool> m_stopping{false};
    struct Waits {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopping = false;
    };
    std::shared_ptr<Waits> m_waits = std::make_shared<Waits>();
};
