#pragma once

// QTest's checks report to QTest's own log and then return from the function. Under GoogleTest
// that log is silent and the return ends the test body as a pass: a QTRY_VERIFY or QTRY_COMPARE
// that timed out would let the test pass. Every test program includes this first, so the checks
// (and the QTRY_* waits built on them) also fail the GoogleTest test.
#include <QTest>
#include <gtest/gtest.h>

#undef QVERIFY
#define QVERIFY(statement)                                                                                   \
    do {                                                                                                     \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__)) {             \
            ADD_FAILURE_AT(__FILE__, __LINE__) << "QVERIFY(" #statement ")";                                 \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)

#undef QCOMPARE
#define QCOMPARE(actual, expected)                                                                           \
    do {                                                                                                     \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) {                    \
            ADD_FAILURE_AT(__FILE__, __LINE__) << "QCOMPARE(" #actual ", " #expected ")";                    \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)

#undef QFAIL
#define QFAIL(message)                                                                                       \
    do {                                                                                                     \
        QTest::qFail(static_cast<const char*>(message), __FILE__, __LINE__);                                 \
        ADD_FAILURE_AT(__FILE__, __LINE__) << (message);                                                     \
        return;                                                                                              \
    } while (false)
