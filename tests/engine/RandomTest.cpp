/*
 * Checks that two generators with one seed give the same picks within half-open ranges.
 */
#include <gtest/gtest.h>

#include "engine/Random.h"

namespace {

TEST(Random, SeededPicksRepeatAndStayInRange) {
    ghost::Random a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        const int x = a.range(0, 3);
        EXPECT_EQ(x, b.range(0, 3));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 3);
        const float v = a.value();
        // Keeps b level with a, which has just drawn a value.
        b.value();
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(5, 2), 5);
}

} // namespace
