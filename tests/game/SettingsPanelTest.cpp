/*
 * Drives the settings panel in the Menu scene and checks three things for each choice: the
 * caption, the static state it changes and the stored preference. A next run is imitated by
 * resetting the static state and calling the functions that apply stored values. Switching the
 * language and wiping progress both change what the menu shows, so labels are looked up by name
 * each time. The last test separates progress, which a reset removes, from settings, which it
 * keeps.
 */
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Fullscreen.h"
#include "engine/ui/TextLabel.h"
#include "game/CoinWallet.h"
#include "game/DayRecords.h"
#include "game/GameManager.h"
#include "game/Hints.h"
#include "game/SettingsPanel.h"
#include "game/Showcase.h"
#include "game/SoundSwitch.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {
namespace {

class SettingsTest : public testsupport::GameTest {
protected:
    // Preferences a test wants the menu to start with have to be set before this call. It uses
    // EXPECT because ASSERT returns without a value and does not compile in a function that
    // returns a reference. That reference is good only until the menu is rebuilt.
    SettingsPanel& openSettings() {
        startSdk();
        engine().loadSceneNow("Menu");
        step(2);
        EXPECT_TRUE(Showcase::show(engine(), "Settings"));
        step();
        return *engine().findComponents<SettingsPanel>().front();
    }
    std::string caption(const std::string& button) {
        return engine().findObject(button + " caption")->getComponent<TextLabel>()->text();
    }
    PreferenceStore& prefs() { return engine().preferences(); }
};

TEST_F(SettingsTest, MusicEffectsAndFullscreenAreSwitchedAndKeptApartFromTheSoundSwitch) {
    SettingsPanel& panel = openSettings();
    EXPECT_EQ(caption("Music"), "Music: On");
    panel.toggleMusic();
    panel.toggleEffects();
    EXPECT_EQ(caption("Music"), "Music: Off");
    EXPECT_EQ(caption("Effects"), "Effects: Off");
    EXPECT_FALSE(Audio::musicOn());
    EXPECT_FALSE(Audio::effectsOn());
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(prefs().getInt(SettingsPanel::MUSIC_KEY, -1), 0);
    EXPECT_EQ(prefs().getInt(SettingsPanel::EFFECTS_KEY, -1), 0);
    // Passes when the key is absent as well as when it holds 1; only a switch to 0 would show
    // here.
    EXPECT_EQ(prefs().getInt(SoundSwitch::PREFERENCE_KEY, 1), 1) << "the sound switch is not touched";
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 1.0f);

    panel.toggleFullscreen();
    EXPECT_TRUE(Fullscreen::isOn());
    EXPECT_EQ(caption("Fullscreen"), "Fullscreen: On");

    // The next run starts with the stored choices.
    Audio::setMusicOn(true);
    Audio::setEffectsOn(true);
    // Both switches were just turned on by hand, so finding them off again can only come from the
    // stored values.
    SettingsPanel::applyStoredSound(prefs());
    EXPECT_FALSE(Audio::musicOn());
    EXPECT_FALSE(Audio::effectsOn());
}

TEST_F(SettingsTest, LanguageSwitchRelabelsTheMenuAndIsKeptForTheNextRun) {
    SettingsPanel* panel = &openSettings();
    EXPECT_EQ(caption("Language"), "Language: English");
    // Rebuilds the menu, which leaves the old panel pointer invalid; it is fetched again below
    // before its next use.
    panel->switchLanguage();
    step(2);
    EXPECT_EQ(Tarn::TARNLocalization::CurrentLanguage(), Tarn::TARNLocalization::STRING_CHINESE);
    EXPECT_EQ(prefs().getString(SettingsPanel::LANGUAGE_KEY, ""), "zh");
    EXPECT_EQ(engine().findObject("Play caption")->getComponent<TextLabel>()->text(), "开始");
    panel = engine().findComponents<SettingsPanel>().front();
    EXPECT_TRUE(panel->isOpen()) << "the rebuilt menu opens where the player was";
    EXPECT_EQ(caption("Language"), "语言: 中文");

    // A new run on an English system keeps the choice; a stored value it cannot read does not.
    engine().app().setSystemLanguage(SystemLanguage::English);
    // Forgets the language in use, so the text that follows depends on what applyStoredLanguage
    // makes of the preference and the system language.
    Tarn::TARNLocalization::resetState();
    SettingsPanel::applyStoredLanguage(engine());
    EXPECT_EQ(Tarn::TARNLocalization::getString("play"), "开始");
    prefs().setString(SettingsPanel::LANGUAGE_KEY, "klingon");
    engine().app().setSystemLanguage(SystemLanguage::English);
    Tarn::TARNLocalization::resetState();
    SettingsPanel::applyStoredLanguage(engine());
    EXPECT_EQ(Tarn::TARNLocalization::getString("play"), "Play");
    // Exactly one line in the whole test: the stored zh was accepted silently and only the
    // unreadable value was reported. That value falls back to the system's English.
    EXPECT_EQ(headless().log().count("neither en nor zh"), 1u);
}

TEST_F(SettingsTest, ResetWipesTheProgressOnlyWhenConfirmed) {
    // Everything is stored before the menu opens, with values that differ from the defaults, so
    // that a wipe can be told from a value that was never there.
    prefs().setInt(GameManager::LEVEL_KEY, 12);
    prefs().setInt(CoinWallet::PREFERENCE_KEY, 340);
    prefs().setInt("CurrentChar", 2);
    prefs().setInt("PUMPKIN", 1);
    // Hints are stored under a prefix plus their own id, here hint.hint_tap, so the reset has to
    // reach keys that are built at run time.
    prefs().setInt(std::string(Hints::KEY_PREFIX) + "hint_tap", 1);
    prefs().setInt(SoundSwitch::PREFERENCE_KEY, 0);
    prefs().setInt(SettingsPanel::MUSIC_KEY, 0);
    DayRecords(prefs()).record(3, 2, 14.5);
    prefs().setInt("best_stars.level04", 2);
    prefs().setInt("three_star_paid.level04", 1);
    prefs().setInt("round_seen", 2);
    SettingsPanel& panel = openSettings();

    panel.askReset();
    EXPECT_TRUE(panel.confirm->activeInHierarchy());
    panel.cancelReset();
    EXPECT_FALSE(panel.confirm->activeInHierarchy());
    EXPECT_EQ(prefs().getInt(GameManager::LEVEL_KEY, 0), 12) << "asking alone changes nothing";

    panel.askReset();
    panel.confirmReset();
    step(2);
    // The keys must be gone, not merely set to zero.
    for (const char* key : {"Level", "COINS", "CurrentChar", "PUMPKIN", "hint.hint_tap", "best_stars.level04",
                            "three_star_paid.level04", "round_seen"})
        EXPECT_FALSE(prefs().hasKey(key)) << key;
    EXPECT_FALSE(DayRecords(prefs()).best(3).won()) << "the map of days starts empty too";
    // Stored as 0 and read with a default of 1, so a wiped setting would come back as 1 and fail.
    EXPECT_EQ(prefs().getInt(SoundSwitch::PREFERENCE_KEY, 1), 0) << "settings are not progress";
    EXPECT_EQ(prefs().getInt(SettingsPanel::MUSIC_KEY, 1), 0);
    // The rebuilt menu reads the missing level as 0, which it shows as day 1.
    EXPECT_EQ(engine().findObject("Day")->getComponent<TextLabel>()->text(), "Day: 1");
}

} // namespace
} // namespace ghost::game
