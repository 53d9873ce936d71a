/*
 * Checks synthesized sound clips by their raw samples, without starting an engine: their length,
 * peak level, quiet first and last samples, and that asking for the same sound again gives equal
 * samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/GameSounds.h"

namespace ghost::game {
namespace {

TEST(GameSounds, SynthesizedClipsAreAudibleBoundedAndRepeatable) {
    const AudioClipPtr clips[] = {GameSounds::boo(), GameSounds::ohNo(), GameSounds::coinDing(),
                                  GameSounds::tone("beep", 440.0f, 0.2f)};
    for (const auto& clip : clips) {
        ASSERT_TRUE(clip);
        EXPECT_GT(clip->lengthSeconds(), 0.15) << clip->name;
        EXPECT_LT(clip->lengthSeconds(), 1.0) << clip->name;
        float peak = 0.0f;
        // Tracked apart from the peak because std::max(peak, NaN) keeps peak, so a NaN sample
        // would slip past both peak limits.
        bool finite = true;
        for (float s : clip->samples) {
            finite = finite && std::isfinite(s);
            peak = std::max(peak, std::fabs(s));
        }
        EXPECT_TRUE(finite) << clip->name;
        EXPECT_GT(peak, 0.1f) << clip->name << " is not silent";
        EXPECT_LE(peak, 1.0f) << clip->name;
        EXPECT_LT(std::fabs(clip->samples.front()), 0.01f) << clip->name << " starts without a click";
        EXPECT_LT(std::fabs(clip->samples.back()), 0.01f) << clip->name << " ends without a click";
    }
    // Compares the vectors by value, so it holds whether the clip is built anew or shared.
    EXPECT_EQ(GameSounds::boo()->samples, clips[0]->samples);
    EXPECT_NE(clips[0]->name, clips[1]->name);
    EXPECT_NE(clips[1]->name, clips[2]->name);
}

} // namespace
} // namespace ghost::game
