#include <gtest/gtest.h>

#include "engine/haptics/Haptics.h"
#include "engine/sdl/SdlHaptics.h"
#include "testing/HeadlessEngine.h"

namespace ghost::sdl {
namespace {

TEST(SdlHapticsTest, WithoutAControllerImpactsDoNothingAndSayNothing) {
    ghost::testing::resetProcessState();
    {
        ghost::testing::HeadlessEngine h;
        auto rumble = std::make_shared<SdlHaptics>();
        Haptics::setBackend(rumble);
        for (auto impact : {HapticImpact::Heavy, HapticImpact::Rigid, HapticImpact::Light})
            Haptics::play(impact);
        EXPECT_TRUE(h.log().entries().empty());
        Haptics::setBackend(nullptr);
    }
    ghost::testing::resetProcessState();
}

} // namespace
} // namespace ghost::sdl
