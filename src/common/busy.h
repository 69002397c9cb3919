#pragma once

#include <QObject>
#include <functional>

// Marks an operation that must stay whole (an order load, a hand-off, a list refresh): while one
// runs, the polling tick does not start a refresh and no second such operation starts. Work
// deferred with whenIdle() runs as soon as the last guard is released.
class BusyGuard {
public:
    BusyGuard();
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    static bool active();
    // Runs `fn` at once when idle, else right after the last guard ends (once per call).
    static void whenIdle(std::function<void()> fn);
};
