#pragma once

#include <QThreadPool>
#include <functional>
#include <memory>
#include <type_traits>

// Waiting without freezing: the caller blocks, the window keeps painting and timers keep firing,
// but user input waits until the call returns. A busy cursor shows after about 300 ms.

// Lets the window paint what has changed so far, inside a handler that goes on to wait: timers and
// paint events run, the operator's clicks and keys wait until the handler has returned.
void letWindowPaint();

// True on the window's thread while it is inside one of the waits above: a click that comes now
// is handled once the wait has returned (benchmarks and tests measure how long that is).
bool inputHeld();

// Starts the work with a `done` callback and waits in a local event loop until `done` is called
// or `timeoutMs` passes (negative: no bound). Returns false on time-out.
bool waitForSignal(const std::function<void(const std::function<void()>& done)>& start, int timeoutMs = -1);

// Runs `work` on a worker thread and waits for it as above. Exceptions thrown by `work` are
// rethrown to the caller.
void runWithoutFreezing(const std::function<void()>& work);

// As above, but when `work` has not ended after `boundMs`, `onOverrun` runs once on the calling
// thread (to cut the work short); the wait then goes on until `work` ends. Returns true when the
// bound was passed.
bool runWithoutFreezing(const std::function<void()>& work, int boundMs,
                        const std::function<void()>& onOverrun);

// Runs `work` on a thread of its own and waits for it as above, at most `boundMs` (off the
// window's thread, a plain wait). Returns true when it ended in time (its exception rethrown); false
// when the bound passed: the work is then left to finish on its own, and its end and any failure go
// unseen. `work` must own what it uses, or what it uses must outlive waitForWorkLeftRunning.
bool runOrLeaveRunning(std::function<void()> work, int boundMs);
// At exit: waits at most `boundMs` for every work left running; false when some still runs.
bool waitForWorkLeftRunning(int boundMs);
// At exit: the waits of runOrLeaveRunning on workers end at once (as if their bound had passed).
void endWorkerWaits();

// Frees a large value on a pool thread: hundreds of thousands of strings take the window's thread
// longer than a frame to free.
template <typename T> void releaseOffThread(T&& value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}
