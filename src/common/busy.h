#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <type_traits>

// The one gate between operations. An operation that waits (an order load, a hand-off, a list
// refresh, the connectivity test of a show) holds a BusyGuard for its whole length. Whatever
// event arrives meanwhile (minimize, restore, tray, filter, timer, order load, settings close)
// asks through runOrDefer: it runs at once when no operation runs, otherwise once after the
// running one has ended, so no operation ever starts inside another's wait.
//
// No guard is held while the operator reads. A message raised inside an operation is not shown
// there: showAttention hands it to whenIdle, so it comes up once the last guard has ended, and
// the operation goes on to its end without waiting for "Ok". A message on screen holds up
// nothing: the polling tick, the tray, the new-order popup and the requests deferred behind it
// go on under it. This is the only thing that holds the polling back; the timer runs all along.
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
    // starts an operation makes the rest wait for it in turn, one that only waits for the
    // operator (a message) does not.
    static void runOrDefer(const QString& key, std::function<void()> fn);
    // runOrDefer without a key: every call runs once.
    static void whenIdle(std::function<void()> fn);

    // The form a handler opens with: while an operation runs, keeps `fn` under `key` as
    // runOrDefer does and returns true, so the handler returns at once; false when idle, and the
    // handler goes on itself.
    static bool deferIfBusy(const QString& key, std::function<void()> fn);
    // As above for a handler of a window: it runs again on `object` once the operation has ended,
    // unless the window is gone or `stillWanted` (when given) says the request no longer stands.
    template <typename T>
    static bool deferIfBusy(T* object, const QString& key, void (T::*handler)(),
                            std::type_identity_t<bool (T::*)() const> stillWanted = nullptr)
    {
        QPointer<T> self(object);
        return deferIfBusy(key, [self, handler, stillWanted] {
            if (self && (!stillWanted || (self.data()->*stillWanted)()))
                (self.data()->*handler)();
        });
    }
};
