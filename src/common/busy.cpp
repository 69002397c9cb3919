#include "common/busy.h"

#include <QTimer>
#include <deque>

namespace {

struct Deferred {
    QString key; // empty: no key, never replaced
    std::function<void()> fn;
};

int g_depth = 0;
std::deque<Deferred> g_pending;
bool g_flushQueued = false;

void queueFlush();

void flush()
{
    g_flushQueued = false;
    // One at a time: each may start an operation of its own, and what is left waits for it.
    while (g_depth == 0 && !g_pending.empty()) {
        Deferred next = std::move(g_pending.front());
        g_pending.pop_front();
        // One that shows a message waits for the operator without a guard: what is left goes on
        // from the message's own event loop.
        if (!g_pending.empty())
            queueFlush();
        next.fn();
    }
}

void queueFlush()
{
    if (g_flushQueued)
        return;
    g_flushQueued = true;
    // After the current handler has unwound, never inside the guarded operation.
    QTimer::singleShot(0, [] { flush(); });
}

} // namespace

BusyGuard::BusyGuard()
{
    ++g_depth;
}

BusyGuard::~BusyGuard()
{
    if (--g_depth == 0 && !g_pending.empty())
        queueFlush();
}

bool BusyGuard::active()
{
    return g_depth > 0;
}

void BusyGuard::runOrDefer(const QString& key, std::function<void()> fn)
{
    if (g_depth == 0) {
        fn();
        return;
    }
    if (!key.isEmpty()) {
        for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
            if (it->key == key) {
                g_pending.erase(it);
                break;
            }
        }
    }
    g_pending.push_back({key, std::move(fn)});
}

void BusyGuard::whenIdle(std::function<void()> fn)
{
    runOrDefer(QString(), std::move(fn));
}

bool BusyGuard::deferIfBusy(const QString& key, std::function<void()> fn)
{
    if (g_depth == 0)
        return false;
    runOrDefer(key, std::move(fn));
    return true;
}
