#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/GameObject.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

struct FreshProcess {
    FreshProcess() { testing::resetProcessState(); }
};

class AudioTest : public ::testing::Test {
protected:
    FreshProcess fresh;
    testing::HeadlessEngine h;
};

TEST_F(AudioTest, SynthesizedClipsAreAudibleBoundedAndRepeatable) {
    const AudioClipPtr clips[] = {ClipSynth::boo(), ClipSynth::ohNo(), ClipSynth::coinDing(),
                                  ClipSynth::tone("beep", 440.0f, 0.2f)};
    for (const auto& clip : clips) {
        ASSERT_TRUE(clip);
        EXPECT_GT(clip->lengthSeconds(), 0.15) << clip->name;
        EXPECT_LT(clip->lengthSeconds(), 1.0) << clip->name;
        float peak = 0.0f;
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
    EXPECT_EQ(ClipSynth::boo()->samples, clips[0]->samples);
    EXPECT_NE(clips[0]->name, clips[1]->name);
    EXPECT_NE(clips[1]->name, clips[2]->name);
}

TEST_F(AudioTest, OneShotsReachTheBackendWithVolumeAndMaster) {
    GameObject& fx = h.engine().createObject("fx");
    auto& source = fx.addComponent<AudioSource>();
    SilentAudioBackend* played = Audio::silentBackend();
    ASSERT_NE(played, nullptr);
    AudioClipPtr boo = ClipSynth::boo();

    source.playOneShot(boo);
    source.playOneShot(boo); // over the one still playing
    source.setVolume(0.5f);
    Audio::setMasterVolume(0.0f);
    source.playOneShot(ClipSynth::coinDing());
    ASSERT_EQ(played->played().size(), 3u);
    EXPECT_EQ(played->count("boo"), 2u);
    EXPECT_FLOAT_EQ(played->played()[2].volume, 0.5f);
    EXPECT_FLOAT_EQ(played->played()[2].masterVolume, 0.0f);

    Audio::setMasterVolume(3.0f);
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 1.0f) << "clamped";

    fx.setActive(false);
    source.playOneShot(boo);
    fx.setActive(true);
    source.playOneShot(nullptr);
    EXPECT_EQ(played->played().size(), 3u) << "an inactive source or no clip plays nothing";
    EXPECT_EQ(source.playedCount(), 3u);
    EXPECT_EQ(h.log().count("without a clip"), 1u);
}

TEST_F(AudioTest, FrontEndBackendReceivesPlaysAndTheMasterVolume) {
    struct Mixer : AudioBackend {
        void play(const AudioClipPtr& clip, float) override { last = clip->name; }
        void setMasterVolume(float v) override { master = v; }
        std::string last;
        float master = -1.0f;
    };
    Audio::setMasterVolume(0.0f);
    auto mixer = std::make_shared<Mixer>();
    Audio::setBackend(mixer);
    EXPECT_FLOAT_EQ(mixer->master, 0.0f) << "a new backend learns the current master volume";
    EXPECT_EQ(Audio::silentBackend(), nullptr);
    h.engine().createObject("fx").addComponent<AudioSource>().playOneShot(ClipSynth::ohNo());
    EXPECT_EQ(mixer->last, "ohno");

    testing::resetProcessState();
    EXPECT_NE(Audio::silentBackend(), nullptr);
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 1.0f);
}

} // namespace
} // namespace ghost
