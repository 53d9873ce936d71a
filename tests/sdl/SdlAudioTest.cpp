#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Log.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/sdl/SdlAudio.h"
#include "game/GameSounds.h"
#include "testing/HeadlessEngine.h"

namespace ghost::sdl {
namespace {

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override { ghost::testing::resetProcessState(); }
    void TearDown() override {
        Audio::setBackend(nullptr);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ghost::testing::resetProcessState();
    }
};

TEST_F(SdlAudioTest, NoAudioDeviceMeansSilenceAndOneInfoLine) {
    ghost::testing::HeadlessEngine h;
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(SdlAudio::open(), nullptr);
    auto lines = h.log().linesContaining("audio: no audio device");
    ASSERT_EQ(lines.size(), 1u);
    for (const auto& e : h.log().entries())
        EXPECT_EQ(e.severity, Severity::Message) << e.text;
}

TEST_F(SdlAudioTest, ProgramMadeClipsPlayAndAreConvertedOncePerClip) {
    ghost::testing::HeadlessEngine h;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto audio = SdlAudio::open();
    ASSERT_NE(audio, nullptr);
    Audio::setBackend(audio);
    auto boo = game::GameSounds::boo();
    auto ding = game::GameSounds::coinDing();
    Audio::play(boo, 1.0f);
    Audio::play(boo, 0.5f);
    Audio::play(ding, 1.0f);
    Audio::setMasterVolume(0.0f);
    Audio::play(ding, 1.0f);
    EXPECT_EQ(audio->cachedClips(), 2u);

    auto empty = std::make_shared<AudioClip>();
    empty->name = "empty";
    Audio::play(empty, 1.0f);
    EXPECT_EQ(audio->cachedClips(), 2u);
}

} // namespace
} // namespace ghost::sdl
