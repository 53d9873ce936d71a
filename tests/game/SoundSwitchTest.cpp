/*
 * Checks that the sound switch, the stored "sound_on" value and the master volume stay in step.
 * The choice goes from a switch or its button into the preferences and the volume, and a new
 * switch or applyStored reads it back. The volume is static and outlives an engine, so the fixture
 * resets the process state before each test.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Button.h"
#include "game/SoundSwitch.h"
#include "testing/HeadlessEngine.h"

namespace ghost::game {
namespace {

struct FreshProcess {
    FreshProcess() { testing::resetProcessState(); }
};

class SoundSwitchTest : public ::testing::Test {
protected:
    // Must stay above the engine: members are built in the order of declaration, so the reset runs
    // first.
    FreshProcess fresh;
    testing::HeadlessEngine h;
};

TEST_F(SoundSwitchTest, ChoiceIsStoredAndSetsTheMasterVolume) {
    PreferenceStore& prefs = h.engine().preferences();
    auto& sw = h.engine().createObject("switch").addComponent<SoundSwitch>();
    EXPECT_TRUE(sw.isOn()) << "sound is on on a first run";
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 1.0f);

    sw.setOn(false);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(prefs.getInt("sound_on", -1), 0);
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 0.0f);
    ASSERT_NE(Audio::silentBackend(), nullptr);

    // A switch in a later scene (and the next run) starts from the stored choice.
    Audio::setMasterVolume(1.0f);
    // The volume was put back to 1 just before, so the 0 below can come only from this switch
    // applying the stored choice.
    auto& later = h.engine().createObject("switch 2").addComponent<SoundSwitch>();
    EXPECT_FALSE(later.isOn());
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 0.0f);
    later.toggle();
    EXPECT_EQ(prefs.getInt("sound_on", -1), 1);
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 1.0f);
}

TEST_F(SoundSwitchTest, ButtonOnItsObjectTogglesIt) {
    GameObject& o = h.engine().createObject("switch");
    auto& button = o.addComponent<Button>();
    // The test wires nothing by hand: sharing an object with the button is enough for a click to
    // reach the switch.
    auto& sw = o.addComponent<SoundSwitch>();
    EXPECT_TRUE(button.click());
    EXPECT_FALSE(sw.isOn());
    EXPECT_TRUE(button.click());
    EXPECT_TRUE(sw.isOn());
}

TEST_F(SoundSwitchTest, StoredValueThatIsNeitherOnNorOffMeansOn) {
    PreferenceStore& prefs = h.engine().preferences();
    prefs.setInt("sound_on", 7);
    EXPECT_TRUE(SoundSwitch::applyStored(prefs));
    // The odd number is also logged, in one entry that names the key.
    EXPECT_EQ(h.log().count("sound_on"), 1u);
    prefs.setString("sound_on", "off");
    EXPECT_TRUE(SoundSwitch::applyStored(prefs)) << "a text is no choice";
    prefs.setInt("sound_on", 0);
    EXPECT_FALSE(SoundSwitch::applyStored(prefs));
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 0.0f);
}

} // namespace
} // namespace ghost::game
