/*
 * Plays a whole session through the front end: three levels by an automatic player, then a
 * purchase in the shop by simulated touches. The player advances time only through a callback,
 * which steps the engine, draws, and clicks away an ad once its close button is active. The shop
 * part depends on that having left no ad on screen, since an ad would take the swipe and the
 * clicks. At the end the scene name and a stored preference show that the choice went through.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Log.h"
#include "engine/ads/AdSurface.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/SdlAdSurface.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/AutoPlayer.h"
#include "game/CoinWallet.h"
#include "game/Scenes.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

struct Journey {
    SystemLanguage language;
    int width;
    int height;
};

class PlayerJourney : public sdltest::Offscreen<::testing::TestWithParam<Journey>> {
protected:
    // Press and release each get a frame of their own, so the UI sees them as two events.
    static void click(FrontEnd& fe, ghost::testing::HeadlessEngine& h, Vec2 at) {
        fe.pointerDown(at);
        h.step();
        fe.pointerUp(at);
        h.step();
    }
};

// From the splash into the levels with the interstitial on screen, closed with its own
// button, then the shop: a character bought and worn. Every frame is the front end's: the
// sandbox ads are drawn by it and taken off by a click on it.
TEST_P(PlayerJourney, WinsSeesAnInterstitialClosesItThenBuysAndSelectsACharacter) {
    const Journey& j = GetParam();
    ghost::testing::HeadlessOptions options;
    options.language = j.language;
    ghost::testing::HeadlessEngine h(options);
    // Stored before the first scene loads, so whatever reads it on the way in finds 2.
    h.engine().preferences().setInt("Level", 2);
    game::registerScenes(h.engine());
    FrontEndOptions fo;
    fo.width = j.width;
    fo.height = j.height;
    auto fe = FrontEnd::openOffscreen(h.engine(), fo);
    ASSERT_NE(fe, nullptr);
    h.engine().loadSceneNow(game::firstScene());

    int adsClosed = 0;
    uint64_t frame = 0;
    auto step = [&] {
        h.step();
        auto& ads = fe->adSurface();
        // The increment stands first in the condition, so frames are counted even while an ad is
        // up. Drawing each 20th frame keeps the run short; with an ad showing, each frame is
        // drawn.
        if (++frame % 20 == 0 || ads.fullScreenAdShowing()) fe->draw();
        if (ads.fullScreenAdShowing() && ads.closeActive()) {
            Vec2 close = ads.closeButtonRect(fe->screenSize())->center();
            fe->pointerDown(close);
            fe->pointerUp(close);
            // Counted only if the click really removed the ad, which gives the later comparison
            // with the ads shown its meaning.
            if (!ads.fullScreenAdShowing()) ++adsClosed;
        }
    };
    game::AutoPlayer bot(h.engine(), 7);
    // The player calls step for each frame it needs. Passing a callback that never closed ads
    // would leave the run stuck behind the first one.
    auto outcomes = bot.play(3, step);
    ASSERT_EQ(outcomes.size(), 3u);
    int won = 0, shown = 0;
    for (const auto& o : outcomes) {
        won += o.won ? 1 : 0;
        shown += o.adsShown;
    }
    EXPECT_GE(won, 1);
    EXPECT_GE(shown, 1);
    // Each ad the player reported was closed by a click on its own button, and none by another
    // route.
    EXPECT_EQ(adsClosed, shown);
    EXPECT_FALSE(ads::fullScreenAdShowing());

    // The shop: one swipe left brings the next character to the centre; unlock, select.
    game::CoinWallet::add(1000);
    // loadScene only asks for the change, unlike loadSceneNow, so a few frames have to pass before
    // the shop is there.
    h.engine().loadScene("Shop");
    h.step(3);
    Vec2 screen = fe->screenSize();
    Vec2 from{screen.x * 0.7f, screen.y * 0.45f};
    fe->pointerDown(from);
    h.step();
    // Twelve moves of 2% of the width make 24%, the point where the release happens. At 1280 px
    // the finger goes from 896 to about 589, in steps that read as a drag and not a jump.
    for (int i = 1; i <= 12; ++i) {
        fe->pointerMove({from.x - static_cast<float>(i) * screen.x * 0.02f, from.y});
        h.step();
    }
    fe->pointerUp({from.x - screen.x * 0.24f, from.y});
    // Time for the swiped list to come to rest, so that the buttons belong to the character now in
    // the centre.
    h.advance(1.0);
    fe->draw();
    auto buttonAt = [&](const char* name) { return h.engine().findObject(name)->getComponent<Button>(); };
    ASSERT_TRUE(buttonAt("Unlock")->gameObject().activeInHierarchy());
    click(*fe, h, *UiSystem::buttonCenter(*buttonAt("Unlock"), screen));
    // Select takes the place of Unlock only after the purchase, so an active Select proves that
    // the coins were accepted.
    ASSERT_TRUE(buttonAt("Select")->gameObject().activeInHierarchy());
    click(*fe, h, *UiSystem::buttonCenter(*buttonAt("Select"), screen));
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), "Menu");
    // The default of 0 also stands for a missing entry, so a selection that was not saved fails
    // here.
    EXPECT_GT(h.engine().preferences().getInt("CurrentChar", 0), 0);
}

INSTANTIATE_TEST_SUITE_P(EnglishLandscapeChinesePortrait, PlayerJourney,
                         ::testing::Values(Journey{SystemLanguage::English, 1280, 720},
                                           Journey{SystemLanguage::Chinese, 720, 1280}),
                         [](const ::testing::TestParamInfo<Journey>& row) {
                             // Language alone makes the names unique because each language occurs
                             // in one row; a further row would need the shape in its name too.
                             return row.param.language == SystemLanguage::Chinese
                                        ? std::string("ChinesePortrait")
                                        : std::string("EnglishLandscape");
                         });

} // namespace
} // namespace ghost::sdl
