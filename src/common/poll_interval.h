#pragma once

#include <QtGlobal>

// The polling interval the program runs on: the configured "timerapi". The build with test hooks
// takes a shorter one from ZORU_TEST_POLL_SECS, so tests of several real counters need not wait
// the configured minimum between refreshes.
inline int pollIntervalSecs(int configured)
{
#ifdef ZORU_TEST_HOOKS
    bool ok = false;
    const int forTests = qEnvironmentVariableIntValue("ZORU_TEST_POLL_SECS", &ok);
    if (ok && forTests > 0)
        return forTests;
#endif
    return configured;
}
