#pragma once

#include <QString>
#include <functional>

// The one gate between operations. An operation that waits (an order load, a hand-off, a list
// refresh, the connectivity test of a show) holds a BusyGuard for its whole length. Whatever
// event arrives meanwhile (minimize, restore, tray, filter, timer, order load, settings close)
// asks through runOrDefer: it runs at once when no operation runs, otherwise once after the
// running one has ended, so no operation ever starts inside another's wait.
class BusyGuard {
public:
    BusyGuard();
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    static bool active();
    // Runs `fn` at once when idle. Otherwise keeps it and runs it after the last guard ends,
    // from the event loop (never inside the guarded operation). One deferral per key: a later
    // request with the same key replaces the earlier one and moves to the end of the line, so
    // the latest request wins. Deferred work runs in the order asked, each to its end; one that
    // starts an operation makes the rest wait for it in turn.
    static void runOrDefer(const QString& key, std::function<void()> fn);
    // runOrDefer without a key: every call runs once.
    static void whenIdle(std::function<void()> fn);
};
