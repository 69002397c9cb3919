#include "common/wait.h"

#include "common/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kBusyCursorAfterMs = 300;

// Waits of the window's thread that hold the operator's input, one inside another.
int g_inputHeld = 0;

bool onWindowThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Counts the window thread's waits only: a worker's wait (the pharmacy's lane asking the network)
// holds nobody.
struct HoldingInput {
    HoldingInput() : m_counted(onWindowThread())
    {
        if (m_counted)
            ++g_inputHeld;
    }
    ~HoldingInput()
    {
        if (m_counted)
            --g_inputHeld;
    }
    const bool m_counted;
    HoldingInput(const HoldingInput&) = delete;
    HoldingInput& operator=(const HoldingInput&) = delete;
};

// Shows the busy cursor while a wait lasts longer than a moment.
class BusyCursor {
public:
    BusyCursor()
    {
        // The cursor is the window's: a worker's wait leaves it alone.
        if (!onWindowThread())
            return;
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_shown = true;
            platform().setBusy(true);
        });
        m_timer.start(kBusyCursorAfterMs);
    }
    ~BusyCursor()
    {
        if (m_shown)
            platform().setBusy(false);
    }

private:
    QTimer m_timer;
    bool m_shown = false;
};

} // namespace

bool waitForSignal(const std::function<void(const std::function<void()>& done)>& start, int timeoutMs)
{
    QEventLoop loop;
    auto finished = std::make_shared<bool>(false);
    QPointer<QEventLoop> guard(&loop);
    // `done` may be called after this function returned (a late signal): it then does nothing.
    auto done = [finished, guard] {
        *finished = true;
        if (guard)
            guard->quit();
    };
    BusyCursor cursor;
    HoldingInput holding;
    start(done);
    if (*finished)
        return true;
    QTimer timeout;
    if (timeoutMs >= 0) {
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(timeoutMs);
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *finished;
}

void runWithoutFreezing(const std::function<void()>& work)
{
    runWithoutFreezing(work, -1, {});
}

bool runWithoutFreezing(const std::function<void()>& work, int boundMs,
                        const std::function<void()>& onOverrun)
{
    std::exception_ptr failure;
    QEventLoop loop;
    BusyCursor cursor;
    HoldingInput holding;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([&, ended] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        ended->store(true);
        // Queued, so the quit is seen even if the loop has not started yet.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    bool overrun = false;
    QTimer bound;
    if (boundMs >= 0 && onOverrun) {
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&] {
            if (ended->load() || overrun)
                return;
            overrun = true;
            onOverrun();
        });
        bound.start(boundMs);
    }
    // A quit of the application ends every local loop: the worker still owns our frame, so wait on,
    // and since the bound's timer no longer fires then, keep the bound by the clock.
    QElapsedTimer waited;
    waited.start();
    while (!ended->load()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (ended->load())
            break;
        QThread::msleep(1); // the loop returns at once while the application quits
        if (boundMs >= 0 && onOverrun && !overrun && waited.elapsed() >= boundMs) {
            overrun = true;
            onOverrun();
        }
    }
    worker.join();
    if (failure && !overrun)
        std::rethrow_exception(failure);
    return overrun;
}

void letWindowPaint()
{
    HoldingInput holding;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool inputHeld()
{
    return g_inputHeld > 0;
}

namespace {
// Threads of runOrLeaveRunning not ended yet, so the exit can wait for them before it frees what
// they use.
std::mutex g_runningMutex;
std::condition_variable g_runningChanged;
int g_running = 0;
std::atomic<bool> g_workerWaitsEnded{false};
} // namespace

void endWorkerWaits()
{
    g_workerWaitsEnded.store(true);
}

bool runOrLeaveRunning(std::function<void()> work, int boundMs)
{
    // Shared with the thread, which may outlive this call: it only ever touches this state.
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool ended = false;
        std::exception_ptr failure;
    };
    auto state = std::make_shared<State>();
    {
        std::lock_guard lock(g_runningMutex);
        ++g_running;
    }
    std::thread([state, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(state->m);
            state->failure = failure;
            state->ended = true;
        }
        state->cv.notify_all();
        {
            std::lock_guard lock(g_runningMutex);
            --g_running;
        }
        g_runningChanged.notify_all();
    }).detach();

    auto ended = [&] {
        std::lock_guard lock(state->m);
        return state->ended;
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        BusyCursor cursor;
        HoldingInput holding;
        // Looked at from here, never signalled from the thread: the thread may end after this frame.
        // Closely at first (a file flush ends in milliseconds), then every 10 ms.
        QTimer poll;
        int looks = 0;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (ended())
                loop.quit();
            else if (++looks == 20)
                poll.setInterval(10);
        });
        poll.start(1);
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(boundMs);
        if (!ended())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        // A worker has no window to paint: it simply waits, as long as the bound, or until the
        // program's exit ends the workers' waits.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        std::unique_lock lock(state->m);
        while (!state->ended && !g_workerWaitsEnded.load() && std::chrono::steady_clock::now() < until)
            state->cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    std::lock_guard lock(state->m);
    if (!state->ended)
        return false;
    if (state->failure)
        std::rethrow_exception(state->failure);
    return true;
}

bool waitForWorkLeftRunning(int boundMs)
{
    std::unique_lock lock(g_runningMutex);
    return g_runningChanged.wait_for(lock, std::chrono::milliseconds(boundMs), [] { return g_running == 0; });
}
