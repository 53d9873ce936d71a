/*
 * Runs the Shop scene headlessly and checks which character stands in the centre, which buttons it
 * brings up and what unlocking, selecting and leaving store. The tests write the stored choice and
 * the wallet first, load the scene, then act through injected taps and drags, stepping frames
 * before they look. Preferences and the wallet outlive a scene load, so a later visit in the same
 * test starts from what the earlier one left. Scene objects are looked up by name.
 */
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/input/Input.h"
#include "engine/render/Figure.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/Character.h"
#include "game/CharacterManager.h"
#include "game/CharacterScroller.h"
#include "game/CoinWallet.h"

namespace ghost::game {
namespace {

class ShopTest : public testsupport::GameTest {
protected:
    // Preferences and coins are written before the load so that the scene starts from them. A
    // negative choice leaves "CurrentChar" as it is, and zero coins leave the wallet alone; coins
    // add to what is there already. Take the reference anew after each load, as it points into the
    // loaded scene.
    CharacterScroller& openShop(int chosen, int coins) {
        if (chosen >= 0) engine().preferences().setInt("CurrentChar", chosen);
        if (coins > 0) CoinWallet::add(coins);
        engine().loadSceneNow("Shop");
        step(2);
        auto scrollers = engine().findComponents<CharacterScroller>();
        EXPECT_EQ(scrollers.size(), 1u);
        return *scrollers.front();
    }

    Character& current(CharacterScroller& shop) { return *shop.currentCharacter->getComponent<Character>(); }

    // A name without an object counts as not shown, and so does an object that is not active in
    // its hierarchy.
    bool shown(const char* name) {
        auto* o = engine().findObject(name);
        return o && o->activeInHierarchy();
    }

    // The tap goes through the input at the button's centre for the current screen size, so layout
    // and hit testing take part. A failed ASSERT leaves only this helper, not the calling test.
    void tapButton(const char* name) {
        auto& input = Input::of(engine());
        auto center =
            UiSystem::buttonCenter(*engine().findObject(name)->getComponent<Button>(), input.screenSize());
        ASSERT_TRUE(center);
        input.injectTap(*center);
        step(3);
    }

    /// A horizontal drag of dx pixels over several frames, then the release; the snap runs out.
    void swipe(CharacterScroller& shop, float dx) {
        auto& input = Input::of(engine());
        Vec2 at{640.0f, 400.0f};
        input.injectPointerDown(at);
        step();
        // Ten equal moves, one a frame: with dx = 600 the pointer goes from 640 to 700, 760 and on
        // to 1240.
        for (int i = 1; i <= 10; ++i) {
            input.injectPointerMove({at.x + dx * static_cast<float>(i) / 10.0f, at.y});
            step();
        }
        // The release repeats the last move's position, so it adds no motion of its own.
        input.injectPointerUp({at.x + dx, at.y});
        step();
        // The limit of 120 makes a snap that never ends fail the test instead of hanging it.
        ASSERT_TRUE(headless().stepUntil([&] { return !shop.snapping(); }, 120));
        step();
    }
};

TEST_F(ShopTest, FirstVisitCentresTheFreeCharacterWithOnlyTheSelectButton) {
    // Nothing is stored and no coin is added, as on a first run.
    auto& shop = openShop(-1, 0);
    EXPECT_EQ(current(shop).characterSequenceNumber, 0);
    // Compared exactly: the snap has to end on the centre itself, not just near it.
    EXPECT_EQ(shop.currentCharacter->transform().position().x, shop.centerPoint.x);
    EXPECT_TRUE(shown("Select"));
    EXPECT_FALSE(shown("Unlock"));
    EXPECT_FALSE(shown("Lock"));
    EXPECT_FALSE(shown("Price"));
    EXPECT_FALSE(shown("Price Icon"));
}

TEST_F(ShopTest, UnlockWithExactlyThePriceEmptiesTheWalletAndKeepsTheUpperCaseKey) {
    // 50 coins against a price of 50 is the edge case where the wallet just suffices and ends at
    // 0.
    auto& shop = openShop(1, 50); // the second character costs 50
    Character& mist = current(shop);
    ASSERT_EQ(mist.price, 50);
    EXPECT_EQ(mist.characterName, "MIST");
    EXPECT_TRUE(shown("Unlock"));
    EXPECT_FALSE(shown("Select"));
    EXPECT_TRUE(shown("Price"));

    tapButton("Unlock");
    EXPECT_EQ(CoinWallet::count(), 0);
    // The unlock is stored under the character's name as spelled in characterName, so a change of
    // case would lose unlocks already stored.
    EXPECT_EQ(engine().preferences().getInt("MIST", 0), 1);
    EXPECT_TRUE(mist.IsUnlocked());
    EXPECT_TRUE(shown("Select"));
    EXPECT_FALSE(shown("Unlock"));
    EXPECT_EQ(mist.gameObject().getComponent<Figure>()->tint, Color::white());
}

TEST_F(ShopTest, TooFewCoinsShowTheLockAndUnlockChangesNothing) {
    // One coin short of the price, the closest amount that must still be refused.
    auto& shop = openShop(2, 99); // the third character costs 100
    EXPECT_TRUE(shown("Lock"));
    EXPECT_FALSE(shown("Unlock"));
    // Called directly, since the button is hidden: Character itself has to refuse, whatever the
    // shop shows.
    EXPECT_FALSE(current(shop).Unlock());
    EXPECT_EQ(CoinWallet::count(), 99);
    EXPECT_EQ(engine().preferences().getInt("PUMPKIN", 0), 0);
    // A locked character's tint has alpha 0; the unlock test sees it turn white.
    EXPECT_EQ(current(shop).gameObject().getComponent<Figure>()->tint.a, 0);
}

TEST_F(ShopTest, SwipeSnapsTheNearestCharacterExactlyOntoTheCentreWithoutOvershooting) {
    auto& shop = openShop(0, 0);
    GameObject* first = shop.currentCharacter.get();
    auto& input = Input::of(engine());
    // The drag is written out here because swipe() lets the snap run out, while this test has to
    // watch it frame by frame.
    input.injectPointerDown({900.0f, 400.0f});
    step();
    for (int i = 1; i <= 12; ++i) {
        // Twelve moves of 40 pixels to the left take the pointer from 900 to 420, where it is
        // released.
        input.injectPointerMove({900.0f - 40.0f * static_cast<float>(i), 400.0f});
        step();
    }
    input.injectPointerUp({420.0f, 400.0f});
    step();
    GameObject* chosen = shop.currentCharacter.get();
    ASSERT_NE(chosen, first) << "the drag should have brought a neighbour nearest the centre";
    // The sign of this gap tells from which side the character approaches the centre.
    float startGap = shop.centerPoint.x - chosen->transform().position().x;
    while (shop.snapping()) {
        float gap = shop.centerPoint.x - chosen->transform().position().x;
        // The product turns negative only when the two gaps have opposite signs: a start of -2 and
        // a later 0.5 give -1 and fail. Arriving exactly gives 0 and passes.
        EXPECT_GE(gap * startGap, 0.0f) << "the snap went past the centre";
        step();
    }
    EXPECT_EQ(chosen->transform().position().x, shop.centerPoint.x);
    // The centred character also stands moveForwardAmount further along z than the centre point.
    EXPECT_NEAR(chosen->transform().position().z, shop.centerPoint.z + shop.moveForwardAmount, 1e-4f);
}

TEST_F(ShopTest, SmallSwipeSnapsBackAndLeavesTheButtonsAsTheyWere) {
    auto& shop = openShop(0, 0);
    GameObject* first = shop.currentCharacter.get();
    // Only 6 pixels a frame, too little to bring a neighbour nearest the centre.
    swipe(shop, 60.0f);
    EXPECT_EQ(shop.currentCharacter.get(), first);
    EXPECT_EQ(first->transform().position().x, shop.centerPoint.x);
    EXPECT_TRUE(shown("Select"));
    EXPECT_FALSE(shown("Unlock"));
    EXPECT_FALSE(shown("Lock"));
}

TEST_F(ShopTest, ExitKeepsTheChoiceAndSelectStoresTheCentredCharacter) {
    // Unlocks the second character beforehand, so it can be the stored choice.
    engine().preferences().setInt("MIST", 1);
    auto& shop = openShop(1, 0);
    swipe(shop, 600.0f); // towards the first character
    ASSERT_EQ(current(shop).characterSequenceNumber, 0);
    tapButton("Exit");
    EXPECT_EQ(engine().activeSceneName(), "Menu");
    // The first character was centred at the exit, yet the stored index is still 1: swiping alone
    // stores nothing.
    EXPECT_EQ(CharacterManager::CurrentCharacterIndex(), 1);

    // -1 keeps the stored choice, so this visit shows what the first one left behind.
    auto& again = openShop(-1, 0);
    EXPECT_EQ(current(again).characterSequenceNumber, 1) << "a later visit centres the chosen character";
    swipe(again, 600.0f);
    tapButton("Select");
    EXPECT_EQ(engine().activeSceneName(), "Menu");
    EXPECT_EQ(CharacterManager::CurrentCharacterIndex(), 0);
}

TEST_F(ShopTest, PressTakenByAButtonNeitherStartsNorContinuesASwipe) {
    auto& shop = openShop(1, 50);
    GameObject* mist = shop.currentCharacter.get();
    auto& input = Input::of(engine());
    Vec2 at =
        *UiSystem::buttonCenter(*engine().findObject("Unlock")->getComponent<Button>(), input.screenSize());
    // A tap beside the button leaves its starting point behind, level with the button.
    input.injectTap({at.x + 450.0f, at.y});
    step(3);
    std::vector<float> before;
    // Taken after the tap beside the button has settled, so a later difference can come only from
    // the drag.
    for (const auto& model : shop.listCharacter)
        before.push_back(model->transform().position().x);

    input.injectPointerDown(at);
    step();
    // Checked while the pointer is still down: the click happens on the press, and the 50 coins
    // are spent before the drag begins.
    ASSERT_EQ(CoinWallet::count(), 0) << "the press should have clicked the unlock button";
    for (int i = 1; i <= 10; ++i) {
        // 400 pixels to the left in all, far enough to change the character if the press counted
        // as a swipe.
        input.injectPointerMove({at.x - 40.0f * static_cast<float>(i), at.y});
        step();
    }
    input.injectPointerUp({at.x - 400.0f, at.y});
    step();
    EXPECT_FALSE(shop.snapping());
    EXPECT_EQ(shop.currentCharacter.get(), mist);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(shop.listCharacter[i]->transform().position().x, before[i]) << "model " << i << " moved";

    swipe(shop, 600.0f); // the next press off the buttons swipes again
    EXPECT_EQ(current(shop).characterSequenceNumber, 0);
}

TEST_F(ShopTest, WidgetsStayOnScreenApartInBothShapes) {
    struct Case {
        Vec2 screen;
        int chosen; // 0: free, only Select; 2: priced, with the price and Lock
    };
    // A wide and a tall screen, each with a character that shows few widgets and one that shows
    // more.
    constexpr std::array cases{Case{{1280, 720}, 0}, Case{{1280, 720}, 2}, Case{{720, 1280}, 0},
                               Case{{720, 1280}, 2}};
    constexpr std::array names{"Title", "Coins", "Price", "Price Icon", "Select", "Unlock", "Lock", "Exit"};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y << " character " << c.chosen);
        // Set before the scene loads, so the shop is built for this shape.
        Input::of(engine()).setScreenSize(c.screen);
        openShop(c.chosen, 0);
        std::vector<std::pair<std::string, ScreenRect>> shownRects;
        for (const char* name : names)
            if (shown(name))
                shownRects.emplace_back(
                    name, engine().findObject(name)->getComponent<UiRect>()->screenRect(c.screen));
        // Keeps the checks below from passing on an empty list. A free character shows just four:
        // Title, Coins, Select and Exit.
        ASSERT_GE(shownRects.size(), 4u);
        for (size_t i = 0; i < shownRects.size(); ++i) {
            const auto& [name, r] = shownRects[i];
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= c.screen.x && r.y + r.h <= c.screen.y) << name;
            // Starting at i + 1 compares each pair once and no widget with itself.
            for (size_t j = i + 1; j < shownRects.size(); ++j) {
                const auto& [other, o] = shownRects[j];
                // Two rectangles are apart when one ends at or before the other's start on either
                // axis. Touching edges pass: x 0 with width 100 beside x 100 gives 100 <= 100.
                bool apart = r.x + r.w <= o.x || o.x + o.w <= r.x || r.y + r.h <= o.y || o.y + o.h <= r.y;
                EXPECT_TRUE(apart) << name << " overlaps " << other;
            }
        }
    }
}

TEST_F(ShopTest, StoredChoiceBeyondTheListIsClamped) {
    // An index past the end has to centre the last character, whose number is the list size less
    // one.
    auto& shop = openShop(99, 0);
    EXPECT_EQ(current(shop).characterSequenceNumber, static_cast<int>(shop.listCharacter.size()) - 1);
}

} // namespace
} // namespace ghost::game
