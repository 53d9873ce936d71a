#include <gtest/gtest.h>

#include <string>

#include "tests/app/GhostProcess.h"

namespace {

using namespace ghost::apptest;

using RepeatableRun = GhostProcessTest;

// The event store's time column follows the frames from the run's start, so a seeded run
// must start from the same instant each time, not from the wall clock.
TEST_F(RepeatableRun, ASeededHeadlessRunWritesTheSameEventLogEveryRun) {
    std::string logs[2];
    std::string outs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string data = (m_dir / ("data" + std::to_string(i))).string();
        RunResult play =
            run({"--headless", "--autoplay", "--levels", "2", "--seed", "3", "--data-dir", data});
        ASSERT_EQ(play.status, 0) << play.err;
        outs[i] = play.out;
        RunResult events = run({"events", "--json", "--last", "100000", "--data-dir", data});
        ASSERT_EQ(events.status, 0) << events.err;
        logs[i] = events.out;
        ASSERT_FALSE(logs[i].empty());
    }
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_EQ(logs[0], logs[1]);
}

} // namespace
