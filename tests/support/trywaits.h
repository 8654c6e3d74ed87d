#pragma once

// QTRY_* waits for a state; a test fails when the state never comes, not
// when a loaded machine takes long to reach it. Two of QtTest's rules are
// timings and go here:
//  - without a time-out of its own a QTRY waited 5 s, which a test program
//    given half a core among sixteen others runs past on a device's reply;
//  - a state reached after the time-out but before twice of it failed the
//    test all the same ("consider increasing the timeout").
// Here a QTRY waits at least a minute, or three times its own time-out when
// that is longer, and passes as soon as its state holds: only a hang reaches
// the end. The failure still prints the expression (and for QTRY_COMPARE the
// values seen and wanted).
//
// Every test program's precompiled header takes this after <QTest>; a
// program without that header includes it itself after <QTest>.

#include <QtTest/qtestcase.h>

#if !defined(QTRY_TIMEOUT_DEBUG_IMPL) || !defined(QTRY_LOOP_IMPL) || !defined(QTRY_IMPL)
#error "QtTest's QTRY implementation changed: check tests/support/trywaits.h against it"
#endif

namespace testsupport {
// The shortest hang guard of a QTRY, in milliseconds.
constexpr int TryHangGuardMs = 60000;
} // namespace testsupport

// QtTest's QTRY_IMPL calls this once the time-out passed without the state:
// it waits on up to the hang guard and leaves the verdict to the QVERIFY or
// QCOMPARE that follows. The expression is looked at once more after the
// wait, as QtTest's own check does: one with a side effect (a toggle) runs
// as often as it always did.
#undef QTRY_TIMEOUT_DEBUG_IMPL
#define QTRY_TIMEOUT_DEBUG_IMPL(expr, timeoutValue, step)                                      \
    if (!(QTest::runningTest() && QTest::currentTestFailed()) && !(expr)) {                    \
        QTRY_LOOP_IMPL(expr,                                                                   \
                       (2 * (timeoutValue) > testsupport::TryHangGuardMs - (timeoutValue)      \
                            ? 2 * (timeoutValue)                                               \
                            : testsupport::TryHangGuardMs - (timeoutValue)),                   \
                       step)                                                                   \
        if ((expr)) {                                                                          \
        }                                                                                      \
    }
