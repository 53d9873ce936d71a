/*
 * Checks that calendar fields survive the trip into a DateTime and back out as text and fields,
 * and how ticks and whole-second differences behave.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/Clock.h"
#include "engine/DateTime.h"

namespace {

using ghost::DateTime;

TEST(DateTime, CivilFieldsRoundTrip) {
    struct Row {
        int y, mo, d, h, mi, s;
        const char* text;
    };
    // The rows include the leap day of 2024 and 1 March 2100, a year divisible by 4 whose February
    // still has 28 days.
    const std::array<Row, 5> rows{{
        {1, 1, 1, 0, 0, 0, "0001-01-01 00:00:00"},
        {1970, 1, 1, 0, 0, 0, "1970-01-01 00:00:00"},
        {2024, 2, 29, 23, 59, 59, "2024-02-29 23:59:59"},
        {2026, 1, 1, 12, 0, 0, "2026-01-01 12:00:00"},
        {2100, 3, 1, 6, 7, 8, "2100-03-01 06:07:08"},
    }};
    for (const auto& r : rows) {
        DateTime t = DateTime::fromCivil(r.y, r.mo, r.d, r.h, r.mi, r.s);
        EXPECT_EQ(t.toString(), r.text);
        EXPECT_EQ(t.year(), r.y);
        EXPECT_EQ(t.month(), r.mo);
        EXPECT_EQ(t.day(), r.d);
    }
    EXPECT_EQ(DateTime::fromCivil(2026, 1, 1, 12).ticks, ghost::ManualClock::DEFAULT_START_TICKS);
    EXPECT_EQ(DateTime::minValue().ticks, 0);
    const DateTime a = DateTime::fromCivil(2026, 1, 1);
    // A gap of 1.9 s counts as 1 forwards and -1 backwards; rounding down would give -2 for the
    // second.
    EXPECT_EQ(a.addSeconds(1.9).secondsSince(a), 1);
    EXPECT_EQ(a.secondsSince(a.addSeconds(1.9)), -1); // toward zero
}

} // namespace
