/*
 * Feeds the settings loader a sandbox file with 100,000 nested arrays and checks that it is
 * refused with one log line, and that loading then yields the defaults.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "networks/common/Driver.h"
#include "testing/HeadlessEngine.h"
#include "testing/TempDir.h"

namespace ghost::networks {
namespace {

TEST(SandboxLimits, ASettingsFileNestedTooDeepIsOneLineAndTheDefaults) {
    ghost::testing::resetProcessState();
    const ghost::testing::TempDir dir;
    // The well-formed fillRate of 0.25 comes before the deep part, so a loader that kept what it
    // had already read would return 0.25 below, not 1.0.
    dir.write("ad_sandbox.json", R"({"topon":{"fillRate":0.25,"x":)" + std::string(100000, '[') +
                                     std::string(100000, ']') + "}}");
    {
        ghost::testing::HeadlessOptions options;
        options.assetsDir = dir.path();
        ghost::testing::HeadlessEngine headless(options);
        const auto settings = SandboxSettings::load();
        EXPECT_EQ(headless.log().count("networks: ad_sandbox.json refused: nested deeper than 64 levels"),
                  1u);
        EXPECT_EQ(headless.log().count("ad_sandbox.json"), 1u);
        EXPECT_EQ(settings.of("topon").fillRate, 1.0);
    }
    ghost::testing::resetProcessState();
}

} // namespace
} // namespace ghost::networks
