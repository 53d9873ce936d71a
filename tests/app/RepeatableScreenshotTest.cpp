#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/GhostProcess.h"

namespace {

using namespace ghost::apptest;

using RepeatableScreenshot = GhostProcessTest;

// The interstitial over the level is whichever sandbox network filled first; that must not
// depend on how the networks' threads were scheduled in this run.
TEST_F(RepeatableScreenshot, TheInterstitialSceneComesOutTheSameBytesEveryRun) {
    std::string pictures[3];
    for (int i = 0; i < 3; ++i) {
        const std::string file = (m_dir / ("shot" + std::to_string(i) + ".png")).string();
        const std::string data = (m_dir / ("data" + std::to_string(i))).string();
        RunResult r =
            run({"--screenshot", file, "--scene", "Interstitial", "--window", "320x240", "--data-dir", data});
        ASSERT_EQ(r.status, 0) << r.err;
        pictures[i] = readWhole(file);
        ASSERT_FALSE(pictures[i].empty());
    }
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(pictures[0] == pictures[i]) << "picture " << i << " differs from the first";
}

} // namespace
