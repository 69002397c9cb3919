#pragma once

#include <functional>

// Waiting without freezing: the caller blocks, the window keeps painting and timers keep firing,
// but user input waits until the call returns. A busy cursor shows after about 300 ms.

// Starts the work with a `done` callback and waits in a local event loop until `done` is called
// or `timeoutMs` passes (negative: no bound). Returns false on time-out.
bool waitForSignal(const std::function<void(const std::function<void()>& done)>& start, int timeoutMs = -1);

// Runs `work` on a worker thread and waits for it as above. Exceptions thrown by `work` are
// rethrown to the caller.
void runWithoutFreezing(const std::function<void()>& work);

// As above, but when `work` has not ended after `boundMs`, `onOverrun` runs once on the calling
// thread (to cut the work short); the wait then goes on until `work` ends. Returns true when the
// bound was passed.
bool runWithoutFreezing(const std::function<void()>& work, int boundMs, const std::function<void()>& onOverrun);
