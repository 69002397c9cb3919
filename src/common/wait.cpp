#include "common/wait.h"

#include "common/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace {

constexpr int kBusyCursorAfterMs = 300;

// Shows the busy cursor while a wait lasts longer than a moment.
class BusyCursor {
public:
    BusyCursor()
    {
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
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool runOrLeaveRunning(std::function<void()> work, int boundMs)
{
    // Shared with the thread, which may outlive this call: it only ever touches this state.
    struct State {
        std::atomic<bool> ended{false};
        std::exception_ptr failure;
    };
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            state->failure = std::current_exception();
        }
        state->ended.store(true);
    }).detach();

    QEventLoop loop;
    BusyCursor cursor;
    // Looked at from here, never signalled from the thread: the thread may end after this frame.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (state->ended.load())
            loop.quit();
    });
    poll.start(10);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(boundMs);
    if (!state->ended.load())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!state->ended.load())
        return false;
    if (state->failure)
        std::rethrow_exception(state->failure);
    return true;
}
