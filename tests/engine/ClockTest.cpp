/*
 * Checks that advancing the manual clock moves monotonic seconds and local date-time by the same
 * amount, and that a negative advance changes nothing in the monotonic reading.
 */
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/DateTime.h"

namespace {

using ghost::DateTime;

TEST(Clock, ManualClockMovesBothClocksTogether) {
    ghost::ManualClock clock;
    clock.advance(31.0);
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 31.0);
    EXPECT_EQ(DateTime{clock.localTicks()}.toString(), "2026-01-01 12:00:31");
    clock.advance(-5.0); // never backwards
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 31.0);
}

} // namespace
