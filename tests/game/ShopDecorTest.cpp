/*
 * Opens the shop with a given chosen character and purse, turns the row with the arrows and checks
 * what is shown around the character in the middle. The scroller decides which character is
 * current and the decorations follow it, so the tests wait until a turn has settled before
 * looking. Being active and being drawn are separate states here: the price stays active for the
 * scroller while the decoration hides its drawing. The last test compares the rectangles of the
 * widgets on a wide and a tall screen.
 */
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/Character.h"
#include "game/CharacterManager.h"
#include "game/CharacterScroller.h"
#include "game/CoinWallet.h"
#include "game/Hints.h"
#include "game/ShopDecor.h"

namespace ghost::game {
namespace {

class ShopDecorTest : public testsupport::GameTest {
protected:
    // The choice is stored before the scene loads, as the row starts at that character. Coins are
    // added to the purse, not set, so a second call with 0 keeps what is left. Each call reloads
    // the scene and ends the references from the one before.
    CharacterScroller& openShop(int chosen, int coins) {
        engine().preferences().setInt("CurrentChar", chosen);
        if (coins > 0) CoinWallet::add(coins);
        engine().loadSceneNow("Shop");
        step(2);
        return *engine().findComponents<CharacterScroller>().front();
    }
    bool shown(const char* name) {
        auto* o = engine().findObject(name);
        return o != nullptr && o->activeInHierarchy();
    }
    void tap(const char* name) {
        auto& input = Input::of(engine());
        auto at =
            UiSystem::buttonCenter(*engine().findObject(name)->getComponent<Button>(), input.screenSize());
        ASSERT_TRUE(at) << name;
        input.injectTap(*at);
        step(2);
    }
    // The tap only starts the turn; the row then glides for some steps. One step more after it has
    // settled lets buttons and decorations catch up with the new current character.
    void turn(CharacterScroller& shop, const char* arrow) {
        tap(arrow);
        ASSERT_TRUE(headless().stepUntil([&] { return !shop.snapping(); }, 120));
        step();
    }
    int currentIndex(CharacterScroller& shop) {
        return shop.currentCharacter->getComponent<Character>()->characterSequenceNumber;
    }
    // Asks about drawing, not activity: shown() still says yes for the price of an owned
    // character.
    bool priceDrawn() { return ShopDecor::drawn(engine().findObject("Price")->ref()); }
};

TEST_F(ShopDecorTest, ArrowsTurnTheRowOneByOneAndHideAtTheEnds) {
    auto& shop = openShop(0, 0);
    EXPECT_FALSE(shown("Arrow Left")) << "nothing left of the first character";
    ASSERT_TRUE(shown("Arrow Right"));
    turn(shop, "Arrow Right");
    EXPECT_EQ(currentIndex(shop), 1);
    EXPECT_FLOAT_EQ(shop.currentCharacter->transform().position().x, shop.centerPoint.x);
    EXPECT_TRUE(shown("Lock")) << "the buttons follow the arrow as they follow a swipe";
    EXPECT_TRUE(shown("Arrow Left"));
    turn(shop, "Arrow Left");
    EXPECT_EQ(currentIndex(shop), 0);
    EXPECT_TRUE(shown("Select"));

    // Taken before the shop is opened again, because that reload ends the shop reference.
    const int last = static_cast<int>(shop.listCharacter.size()) - 1;
    auto& end = openShop(last, 0);
    EXPECT_EQ(currentIndex(end), last);
    EXPECT_FALSE(shown("Arrow Right"));
    // Calls the scroller directly, as the arrow that would do this is hidden at the end of the
    // row. Had the turn been accepted, snapping() would be true at once.
    end.turnBy(1);
    EXPECT_FALSE(end.snapping()) << "no turn past the end";
}

TEST_F(ShopDecorTest, OwnedCharactersShowNoPriceAndTheChosenOneIsMarked) {
    // Sixty coins are enough for the second character, whose price is 50.
    auto& shop = openShop(0, 60);
    EXPECT_TRUE(shown("Chosen Mark"));
    turn(shop, "Arrow Right");
    ASSERT_EQ(currentIndex(shop), 1);
    EXPECT_TRUE(priceDrawn()) << "a character to buy shows its price";
    EXPECT_FALSE(shown("Chosen Mark"));

    tap("Unlock");
    step();
    ASSERT_TRUE(shop.currentCharacter->getComponent<Character>()->IsUnlocked());
    EXPECT_TRUE(shown("Price")) << "the scroller still keeps its price label";
    EXPECT_FALSE(priceDrawn()) << "but an owned character's price is not drawn";
    EXPECT_FALSE(ShopDecor::drawn(engine().findObject("Price Icon")->ref()));
    EXPECT_FALSE(shown("Chosen Mark")) << "bought is not yet chosen";

    // The purchase outlives the reload through the preferences, so the second character is now
    // both owned and chosen: marked, and without a drawn price.
    auto& again = openShop(1, 0);
    EXPECT_EQ(currentIndex(again), 1);
    EXPECT_FALSE(priceDrawn());
    EXPECT_TRUE(shown("Chosen Mark"));
}

TEST_F(ShopDecorTest, EachCharacterIsNamedAndItsUnlockCarriesThePriceInTheMainActionColour) {
    auto text = [this](const char* name) {
        return engine().findObject(name)->getComponent<TextLabel>()->text();
    };
    auto& shop = openShop(0, 60);
    EXPECT_EQ(text("Character Name"), "Puff");
    EXPECT_TRUE(engine().findObject("Select")->getComponent<UiRect>()->mainAction);
    turn(shop, "Arrow Right");
    EXPECT_EQ(text("Character Name"), "Mist");
    ASSERT_TRUE(shown("Unlock"));
    EXPECT_EQ(text("Unlock caption"), "Unlock 50");
    EXPECT_TRUE(engine().findObject("Unlock")->getComponent<UiRect>()->mainAction);
    EXPECT_FALSE(shown("Celebration")) << "looking at a character is not buying it";

    tap("Unlock");
    step();
    ASSERT_TRUE(shown("Celebration"));
    EXPECT_EQ(text("Celebration"), "New ghost: Mist!");
    // Up to 600 steps for the message to vanish without any input.
    EXPECT_TRUE(headless().stepUntil([&] { return !shown("Celebration"); }, 600)) << "it goes by itself";

    // Goes on to the third character and back, so the bought one becomes current a second time.
    turn(shop, "Arrow Right");
    turn(shop, "Arrow Left");
    EXPECT_FALSE(shown("Celebration")) << "an owned character is celebrated once, when bought";
    EXPECT_EQ(ShopDecor::displayName("Nobody"), "Nobody") << "a name without a text keeps the file's";
}

TEST_F(ShopDecorTest, NewWidgetsStayOnScreenApartFromTheShopsOwnInBothShapes) {
    constexpr std::array screens{Vec2{1280, 720}, Vec2{720, 1280}};
    constexpr std::array names{"Title", "Coins",      "Price",       "Price Icon",  "Lock",          "Exit",
                               "Hint",  "Arrow Left", "Arrow Right", "Chosen Mark", "Character Name"};
    for (Vec2 screen : screens) {
        SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y);
        // Without this the hint seen on the first screen would be missing on the second, and the
        // count below would fail.
        engine().preferences().deleteKey(std::string(Hints::KEY_PREFIX) + "hint_shop");
        Input::of(engine()).setScreenSize(screen);
        // The second character has a neighbour on either side, so both arrows show. It is chosen
        // but not owned, so lock and price show too.
        openShop(1, 0);
        // Forced on because the mark does not normally appear beside a lock. No step follows
        // before the rectangles are read, so the shop has no chance to hide it again.
        engine().findObject("Chosen Mark")->setActive(true);
        std::vector<std::pair<std::string, ScreenRect>> rects;
        for (const char* name : names)
            if (shown(name))
                rects.emplace_back(name,
                                   engine().findObject(name)->getComponent<UiRect>()->screenRect(screen));
        // All eleven widgets have to be there; one that was hidden would otherwise escape the
        // overlap test unnoticed.
        ASSERT_EQ(rects.size(), names.size());
        for (size_t i = 0; i < rects.size(); ++i) {
            const auto& [name, r] = rects[i];
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= screen.x && r.y + r.h <= screen.y) << name;
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const auto& [other, o] = rects[j];
                // Two rectangles are apart if one ends before the other begins on either axis.
                // Touching counts as apart: one that spans 0 to 100 is clear of one that starts at
                // 100.
                bool apart = r.x + r.w <= o.x || o.x + o.w <= r.x || r.y + r.h <= o.y || o.y + o.h <= r.y;
                EXPECT_TRUE(apart) << name << " overlaps " << other;
            }
        }
    }
}

} // namespace
} // namespace ghost::game
