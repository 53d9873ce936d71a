/*
 * Checks the audio path from an AudioSource or the static Audio calls down to the backend, first
 * through the silent backend, which records plays and the looping music, then through a custom
 * one. Master volume, the effects and music switches and the current backend are reached without
 * an engine, so the fixture resets process state before building one for each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

struct FreshProcess {
    FreshProcess() { testing::resetProcessState(); }
};

/// A short clip of silence under a name, enough for the backends to tell clips apart.
AudioClipPtr clip(const std::string& name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->samples.assign(2205, 0.0f);
    return c;
}

class AudioTest : public ::testing::Test {
protected:
    // Must stay declared before the engine: members are built in declaration order, so the reset
    // runs before HeadlessEngine is constructed.
    FreshProcess fresh;
    testing::HeadlessEngine h;
};

TEST_F(AudioTest, OneShotsReachTheBackendWithVolumeAndMaster) {
    GameObject& fx = h.engine().createObject("fx");
    auto& source = fx.addComponent<AudioSource>();
    SilentAudioBackend* played = Audio::silentBackend();
    ASSERT_NE(played, nullptr);
    AudioClipPtr boo = clip("boo");

    source.playOneShot(boo);
    source.playOneShot(boo); // over the one still playing
    source.setVolume(0.5f);
    Audio::setMasterVolume(0.0f);
    source.playOneShot(clip("coin"));
    ASSERT_EQ(played->played().size(), 3u);
    EXPECT_EQ(played->count("boo"), 2u);
    // Index 2 is the coin, after the two boos. The source's 0.5 and the master's 0.0 arrive as
    // separate values, not as their product, and a play at master volume zero is still recorded.
    EXPECT_FLOAT_EQ(played->played()[2].volume, 0.5f);
    EXPECT_FLOAT_EQ(played->played()[2].masterVolume, 0.0f);

    Audio::setMasterVolume(3.0f);
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 1.0f) << "clamped";

    fx.setActive(false);
    source.playOneShot(boo);
    fx.setActive(true);
    // The source is active again here, so this call logs the missing clip; the one on the inactive
    // object adds no such line.
    source.playOneShot(nullptr);
    EXPECT_EQ(played->played().size(), 3u) << "an inactive source or no clip plays nothing";
    EXPECT_EQ(source.playedCount(), 3u);
    EXPECT_EQ(h.log().count("without a clip"), 1u);
}

TEST_F(AudioTest, MusicAndEffectsSwitchOffEachOnItsOwn) {
    SilentAudioBackend* backend = Audio::silentBackend();
    ASSERT_NE(backend, nullptr);
    Audio::playMusic(clip("night"), 0.35f);
    Audio::setEffectsOn(false);
    Audio::play(clip("boo"), 1.0f);
    EXPECT_TRUE(backend->played().empty()) << "no effect while effects are off";
    EXPECT_EQ(backend->loop(), "night") << "the music plays on";

    Audio::setEffectsOn(true);
    Audio::setMusicOn(false);
    Audio::play(clip("boo"), 1.0f);
    EXPECT_EQ(backend->count("boo"), 1u);
    EXPECT_EQ(backend->loop(), "") << "the loop stops";
    // A speaker plugged in while the music is off stays quiet, and it plays once back on.
    Audio::setBackend(nullptr);
    // Setting a null backend leaves a silent one in place. It is fetched again because the earlier
    // pointer refers to the backend just replaced.
    backend = Audio::silentBackend();
    EXPECT_EQ(backend->loop(), "");
    Audio::setMusicOn(true);
    EXPECT_EQ(backend->loop(), "night");
    EXPECT_FLOAT_EQ(backend->loopVolume(), 0.35f);
}

TEST_F(AudioTest, FrontEndBackendReceivesPlaysAndTheMasterVolume) {
    struct Mixer : AudioBackend {
        void play(const AudioClipPtr& clip, float) override { last = clip->name; }
        void setMasterVolume(float v) override { master = v; }
        std::string last;
        // Starts outside the 0 to 1 range of the master volume, so reading 0.0 later proves that
        // setBackend passed the value on.
        float master = -1.0f;
    };
    Audio::setMasterVolume(0.0f);
    auto mixer = std::make_shared<Mixer>();
    Audio::setBackend(mixer);
    EXPECT_FLOAT_EQ(mixer->master, 0.0f) << "a new backend learns the current master volume";
    EXPECT_EQ(Audio::silentBackend(), nullptr);
    h.engine().createObject("fx").addComponent<AudioSource>().playOneShot(clip("ohno"));
    EXPECT_EQ(mixer->last, "ohno");

    testing::resetProcessState();
    EXPECT_NE(Audio::silentBackend(), nullptr);
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 1.0f);
}

} // namespace
} // namespace ghost
