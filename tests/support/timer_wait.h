#pragma once

// Waiting in GUI tests without racing the product's timers.

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zedo::testing {

/// Runs the event loop until a precise timer of `ms` has fired. Qt fires timers in the order they fall due, so
/// every timer due earlier (a coarse one up to 5 % late included) has run by then, however slow the machine:
/// a "nothing happened" check after it does not race a product timer.
inline void run_timers_due_within(int ms)
{
    bool passed = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, [&] { passed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return passed; }, 30000 + ms)) << "the event loop stalled";
}

} // namespace zedo::testing
