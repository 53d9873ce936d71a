/*
 * Drives the menu scene in a headless engine, through its buttons, the back key and direct calls
 * to the MenuManager operations. Each test loads scenes at once and steps a few frames so that the
 * new objects can start before they are examined. Results are read from labels, icons,
 * preferences, the active scene and the engine's quit request. Several tests depend on which
 * objects survive a scene load and which are replaced.
 */
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "game/CharacterManager.h"
#include "game/CoinWallet.h"
#include "game/MenuManager.h"
#include "game/SoundSwitch.h"
#include "sdk/TarnAbout.h"

namespace ghost::game {
namespace {

class MenuTest : public testsupport::GameTest {
protected:
    // The reference is good only until the next scene load, which replaces the menu.
    MenuManager& openMenu() {
        engine().loadSceneNow("Menu");
        step(2);
        return *engine().findComponents<MenuManager>().front();
    }
};

TEST_F(MenuTest, DayTitleAndCoinsInEnglishAndChinese) {
    struct Row {
        SystemLanguage language;
        const char* title;
        const char* day;
    };
    const std::array<Row, 2> rows{{{SystemLanguage::English, "Ghost", "Day: 3"},
                                   {SystemLanguage::ChineseSimplified, "小幽灵", "第 3 天"}}};
    for (const auto& row : rows) {
        ghost::testing::HeadlessOptions options;
        options.language = row.language;
        // A new engine and a reset process for each language. Without it the second round would
        // add to the first one's coins and show 140, not 70.
        start(options);
        engine().preferences().setInt("Level", 2);
        CoinWallet::add(70);
        auto& menu = openMenu();
        EXPECT_EQ(menu.CurrentLevel, 2);
        EXPECT_EQ(menu.m_title->text(), row.title);
        EXPECT_EQ(menu.CurrentLevelText->text(), row.day);
        EXPECT_EQ(menu.TotalCoin->text(), "70");
    }
}

TEST_F(MenuTest, BackKeyQuitsOnlyInTheMenu) {
    startSdk();
    // The menu comes last because nothing in the loop takes a quit request back; placed earlier,
    // it would make the scenes after it fail.
    const std::array<std::pair<const char*, bool>, 3> rows{
        {{"Game", false}, {"Shop", false}, {"Menu", true}}};
    for (const auto& [scene, quits] : rows) {
        engine().loadSceneNow(scene);
        step(2);
        // The key is held for three frames and then released for one, so the next scene does not
        // begin with it still down.
        Input::of(engine()).injectBack(true);
        step(3);
        Input::of(engine()).injectBack(false);
        step();
        EXPECT_EQ(engine().quitRequested(), quits) << scene;
    }
}

TEST_F(MenuTest, AboutPanelOpensFromItsButtonAndTheCharacterListLivesOn) {
    openMenu();
    auto panels = engine().findComponents<Tarn::TarnAbout>();
    ASSERT_EQ(panels.size(), 1u);
    // Reached through its component because the panel starts inactive, and kept as a pointer to
    // watch it become active.
    GameObject* about = &panels[0]->gameObject();
    EXPECT_FALSE(about->activeSelf());
    engine().findObject("About Button")->getComponent<Button>()->click();
    step(2);
    EXPECT_TRUE(about->activeSelf());
    EXPECT_EQ(about->getComponent<Tarn::TarnAbout>()->appNameText->text(), "Ghost");

    ASSERT_TRUE(CharacterManager::Instance);
    // Only the address is kept, to tell the same object from an equal new one after the shop has
    // loaded.
    auto* first = CharacterManager::Instance.get();
    engine().loadSceneNow("Shop");
    step(2);
    EXPECT_EQ(CharacterManager::Instance.get(), first) << "the shop's copy must remove itself";
    EXPECT_EQ(engine().findComponents<CharacterManager>().size(), 1u);
}

TEST_F(MenuTest, SoundButtonIconShowsTheStoredStateAfterEveryPress) {
    engine().preferences().setInt(SoundSwitch::PREFERENCE_KEY, 0);
    openMenu();
    auto* sound = engine().findObject("Sound");
    ASSERT_TRUE(sound);
    const auto icon = [&] { return sound->getComponent<UiRect>()->figureId; };
    // Reads the preference anew at each call; a missing value gives -1 and counts as off.
    const auto stored = [&] {
        return engine().preferences().getInt(SoundSwitch::PREFERENCE_KEY, -1) == 1 ? "sound_on" : "sound_off";
    };
    EXPECT_EQ(icon(), "sound_off");
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        sound->getComponent<Button>()->click();
        step();
        EXPECT_EQ(icon(), stored());
    }
    // Comparing icon with preference would also pass if a press did nothing. Three presses from
    // off go on, off, on, so ending on proves that they switch.
    EXPECT_EQ(icon(), "sound_on");
}

TEST_F(MenuTest, OperationsOpenTheirScenesAndMoreGamesItsAddress) {
    std::vector<std::string> opened;
    // The opener gets its target through the context pointer, as the lambda captures nothing; the
    // list must therefore outlive the calls made below.
    engine().app().setUrlOpener(
        [](const std::string& url, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(url);
            return true;
        },
        &opened);
    struct Row {
        void (MenuManager::*operation)();
        const char* scene; // null: the menu stays as it is
    };
    const std::array<Row, 7> rows{{{&MenuManager::LoadLevel, "Game"},
                                   {&MenuManager::Restart, "Game"},
                                   {&MenuManager::Home, "Menu"},
                                   {&MenuManager::Shop, "Shop"},
                                   {&MenuManager::RateUs, nullptr},
                                   {&MenuManager::ShareClick, nullptr},
                                   {&MenuManager::MoreGames, nullptr}}};
    for (const Row& row : rows) {
        auto& menu = openMenu();
        // Tells whether this very menu still exists. The scene name is not enough: Home loads
        // "Menu" again, and only the emptied reference shows that the menu was replaced.
        ComponentRef<MenuManager> ref(std::static_pointer_cast<MenuManager>(menu.shared_from_this()));
        (menu.*row.operation)();
        step(2);
        if (row.scene) {
            EXPECT_EQ(engine().activeSceneName(), row.scene);
            EXPECT_FALSE(ref) << row.scene << " should have replaced the menu";
        } else {
            EXPECT_TRUE(ref) << "the menu should have stayed";
        }
    }
    auto& menu = openMenu();
    ASSERT_FALSE(menu.MoreGamesURL.empty());
    // Exactly one address is expected, so the other operations, RateUs and ShareClick among them,
    // must not have opened any.
    EXPECT_EQ(opened, std::vector<std::string>{menu.MoreGamesURL});
}

} // namespace
} // namespace ghost::game
