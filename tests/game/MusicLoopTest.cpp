/*
 * Checks the background music loop in two ways: its samples for length, loudness and a smooth
 * seam, and then its playback through audio state shared by the whole process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/ProcessState.h"
#include "engine/audio/Audio.h"
#include "game/GameSounds.h"

namespace ghost::game {
namespace {

TEST(MusicLoop, PlaysOnEveryBackendPluggedInAndTheSwitchMutesIt) {
    // Clears what earlier tests may have left playing; the same call at the end does so for later
    // ones.
    ProcessState::resetAll();
    auto clip = GameSounds::nightLoop();
    ASSERT_GT(clip->lengthSeconds(), 8.0);
    // The loop's ends meet: its last sample leads into its first without a jump.
    EXPECT_LT(std::abs(clip->samples.back() - clip->samples.front()), 0.05f);
    float peak = 0.0f;
    for (float s : clip->samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 0.6f) << "background music stays quiet";

    Audio::playMusic(clip, 0.35f);
    ASSERT_TRUE(Audio::silentBackend());
    EXPECT_EQ(Audio::silentBackend()->loop(), "night");
    // Created after the music began, so it can learn of the loop only when it is plugged in.
    auto later = std::make_shared<SilentAudioBackend>();
    Audio::setBackend(later);
    EXPECT_EQ(later->loop(), "night") << "a speaker plugged in later still gets the music";
    EXPECT_FLOAT_EQ(later->loopVolume(), 0.35f);
    // A null clip stops the music.
    Audio::playMusic(nullptr, 0.0f);
    EXPECT_TRUE(later->loop().empty());
    ProcessState::resetAll();
}

} // namespace
} // namespace ghost::game
