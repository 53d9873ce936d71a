/*
 * Checks the frame time statistics with hand-made time points, so that no real waiting decides a
 * result. FrameStats is static state shared by the process: a test switches it on through the
 * Enabled guard, feeds it frame starts, then reads counts, percentiles and report lines. A frame
 * is recorded when the next one starts, so a sequence needs one more start to close its last
 * frame.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/FrameStats.h"

namespace ghost {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Switches recording on for a scope and off again at its end, also when a failed ASSERT leaves the
// test early.
struct Enabled {
    Enabled() { FrameStats::enable(true); }
    ~Enabled() { FrameStats::enable(false); }
};

// Frames of the given lengths in ms, started on a clock of our own; causes[i] noted in frame i.
void play(const std::vector<int>& lengths, const std::vector<uint8_t>& causes = {}) {
    Clock::time_point t{};
    for (size_t i = 0; i < lengths.size(); ++i) {
        FrameStats::frameStartAt(i + 1, t);
        if (i < causes.size() && causes[i] != 0) FrameStats::note(static_cast<FrameStats::Cause>(causes[i]));
        t += std::chrono::milliseconds(lengths[i]);
    }
    // Closes the last frame: 100 lengths need 101 starts to give a count of 100.
    FrameStats::frameStartAt(0, t);
}

TEST(FrameStats, PercentilesAndTheLongestFramesWithWhatMadeThemLong) {
    Enabled on;
    std::vector<int> lengths(100, 10);
    lengths[40] = 30;
    lengths[70] = 50;
    std::vector<uint8_t> causes(100, 0);
    causes[40] = FrameStats::LEVEL_START | FrameStats::MESH;
    causes[70] = FrameStats::RESIZE;
    causes[71] = FrameStats::ART; // a cause belongs to its own frame only
    play(lengths, causes);

    EXPECT_EQ(FrameStats::count(), 100u);
    EXPECT_NEAR(FrameStats::percentile(0.5), 0.010, 1e-4);
    // Sorted, the lengths are 98 times 10 ms, then 30 and 50, so the 99th of 100 is 30 ms.
    EXPECT_NEAR(FrameStats::percentile(0.99), 0.030, 1e-4);
    const auto longest = FrameStats::longest();
    ASSERT_GE(longest.size(), 3u);
    // Numbers are given from 1, so lengths[70] is frame 71.
    EXPECT_EQ(longest[0].number, 71u);
    EXPECT_NEAR(longest[0].seconds, 0.050, 1e-9);
    EXPECT_EQ(FrameStats::causeNames(longest[0].causes), "resize");
    EXPECT_EQ(longest[1].number, 41u);
    EXPECT_EQ(FrameStats::causeNames(longest[1].causes), "level start, mesh");
    EXPECT_EQ(FrameStats::causeNames(longest[2].causes), "-");

    const std::vector<std::string> report = FrameStats::report(2);
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[0], "frames: 100, p50 10.00 ms, p90 10.00 ms, p99 30.00 ms, max 50.00 ms");
    EXPECT_EQ(report[1], "longest: frame 71, 50.00 ms, resize");
}

TEST(FrameStats, SleepIsLeftOutAndNothingIsKeptWhenOff) {
    {
        Enabled on;
        Clock::time_point t{};
        FrameStats::frameStartAt(1, t);
        FrameStats::slept(12ms);
        FrameStats::frameStartAt(2, t + 16ms);
        ASSERT_EQ(FrameStats::count(), 1u);
        // 16 ms between the starts less 12 ms slept leaves 4 ms; frame 2 is still open and not
        // counted.
        EXPECT_NEAR(FrameStats::last().seconds, 0.004, 1e-9);
        // A window that keeps its picture over some frames tells how many it showed.
        EXPECT_EQ(FrameStats::report().size(), 2u) << "no pictures line without a window";
        FrameStats::pictureShown();
        EXPECT_EQ(FrameStats::report().at(1), "pictures: 1");
    }
    EXPECT_FALSE(FrameStats::enabled());
    play({5, 5, 5}, {FrameStats::ART});
    FrameStats::pictureShown();
    // The frame recorded in the block above is gone too, not just the three played while off.
    EXPECT_EQ(FrameStats::count(), 0u);
    EXPECT_EQ(FrameStats::pictures(), 0u);
    EXPECT_TRUE(FrameStats::longest().empty());
    EXPECT_EQ(FrameStats::percentile(0.5), 0.0);
}

} // namespace
} // namespace ghost
