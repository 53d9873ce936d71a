/*
 * Loads the game's real scenes by name into a headless engine, lets them settle for some frames
 * and judges the drawn picture from its pixels and the log. Each run registers the scenes, opens
 * the front end and passes through the first scene before going to the one under test. Panels such
 * as pause or win are not scenes of their own: the level is loaded and the panel is then shown
 * over it. The same route serves to check the colours of the main buttons and a click on the
 * menu's play button.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/Scenes.h"
#include "game/Showcase.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

struct Case {
    const char* scene;
    SystemLanguage language;
    int width;
    int height;
};

// gtest needs a unique name of letters and digits for each case; Menu in Chinese at 720 x 1280
// becomes MenuZhPortrait.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.scene) + (info.param.language == SystemLanguage::Chinese ? "Zh" : "En") +
           (info.param.width > info.param.height ? "Landscape" : "Portrait");
}

/// Lines the front end itself writes when it cannot draw something.
bool frontEndComplaint(const CaptureSink::Entry& e) {
    // rfind with position 0 can match only at the start, so it works as a prefix test. Lines at
    // plain Message severity are information and do not count.
    for (const char* prefix : {"text:", "render:", "screenshot:", "window:", "art:"})
        if (e.text.rfind(prefix, 0) == 0 && e.severity != Severity::Message) return true;
    return false;
}

// The TEST_F cases below share this fixture for its off-screen setup only. They have no parameter,
// so GetParam() must not be called in them.
class GameScenes : public sdltest::Offscreen<::testing::TestWithParam<Case>> {};

TEST_P(GameScenes, SceneRendersOffScreenWithoutComplaint) {
    const Case& c = GetParam();
    ghost::testing::HeadlessOptions options;
    // The language goes into the options because the engine takes them in its constructor, before
    // any scene builds its texts.
    options.language = c.language;
    ghost::testing::HeadlessEngine h(options);
    game::registerScenes(h.engine());
    FrontEndOptions fo;
    fo.width = c.width;
    fo.height = c.height;
    auto fe = FrontEnd::openOffscreen(h.engine(), fo);
    ASSERT_NE(fe, nullptr);
    // Through the first scene, as a launch goes, so the SDK has started.
    h.engine().loadSceneNow(game::firstScene());
    h.step();
    // A showcase pose is a panel over the running level.
    const bool pose = game::Showcase::isPose(c.scene);
    h.engine().loadSceneNow(pose ? "Game" : c.scene);
    // Thirty frames let the scene build and settle; for a pose the level has to be running before
    // the panel can be put over it.
    h.step(30);
    if (pose) {
        // show() reports whether the pose could be set up; without the check, a failure would
        // quietly test the bare level.
        ASSERT_TRUE(game::Showcase::show(h.engine(), c.scene));
        h.step(30);
    }
    fe->draw();
    // A low bar that only rules out an empty or nearly empty picture; the share check below
    // catches a large blank area.
    EXPECT_GT(sdltest::distinctColors(fe->pixels()), 12u);
    // A finished picture: no flat colour covers most of it (a bare background, an empty half).
    EXPECT_LT(sdltest::largestColorShare(fe->pixels()), 0.6);
    for (const auto& e : h.log().entries())
        EXPECT_FALSE(frontEndComplaint(e)) << e.text;
}

// Seven scenes, two languages and two shapes give 28 cases. A scene added to the list is covered
// in all four combinations.
std::vector<Case> allCases() {
    std::vector<Case> out;
    for (const char* scene : {"Splash", "Menu", "Game", "Shop", "Pause", "Win", "Lose"})
        for (auto lang : {SystemLanguage::English, SystemLanguage::Chinese})
            for (auto [w, hgt] : {std::pair{1280, 720}, std::pair{720, 1280}})
                out.push_back({scene, lang, w, hgt});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EverySceneLanguageAndShape, GameScenes, ::testing::ValuesIn(allCases()), caseName);

// Compares two buttons on each screen, the main action and another one, so that the highlight
// colour is shown to be on the right button and not on both.
TEST_F(GameScenes, EachScreensMainActionWearsTheMainActionColour) {
    struct Row {
        const char* scene;
        const char* main;
        const char* other;
    };
    for (const Row& row :
         {Row{"Menu", "Play", "Shop"}, Row{"Win", "GameWinUI Primary", "GameWinUI Menu"},
          Row{"Pause", "Resume", "Pause Retry"}, Row{"Lose", "GameOverUI Primary", "GameOverUI Menu"}}) {
        for (auto [w, hgt] : {std::pair{1280, 720}, std::pair{720, 1280}}) {
            // Eight engines run one after another in this process, so state held outside the
            // engine has to be cleared before the next is built, or one screen would start with
            // what the last one left.
            ghost::testing::resetProcessState();
            ghost::testing::HeadlessEngine h;
            game::registerScenes(h.engine());
            FrontEndOptions fo;
            fo.width = w;
            fo.height = hgt;
            auto fe = FrontEnd::openOffscreen(h.engine(), fo);
            h.engine().loadSceneNow(game::firstScene());
            h.step();
            const bool pose = game::Showcase::isPose(row.scene);
            h.engine().loadSceneNow(pose ? "Game" : row.scene);
            h.step(30);
            if (pose) {
                ASSERT_TRUE(game::Showcase::show(h.engine(), row.scene));
            }
            // Gives a pose's panel time to finish appearing; sampling earlier could catch a colour
            // still in transition.
            h.step(30);
            fe->draw();
            const auto pixels = fe->pixels();
            // Left of the caption and below the face's highlight: the face's own colour.
            auto face = [&](const char* name) {
                GameObject* button = h.engine().findObject(name);
                EXPECT_NE(button, nullptr) << name;
                // EXPECT_NE does not stop the test, and an ASSERT cannot be used in a lambda that
                // returns a value. Returning 0 avoids the null pointer and makes the colour
                // comparison fail too.
                if (button == nullptr) return 0u;
                const ScreenRect r = button->getComponent<UiRect>()->screenRect(fe->screenSize());
                // For a face of 200 x 100 px at (100, 200) this samples (116, 255).
                const int x = static_cast<int>(r.x + r.w * 0.08f), y = static_cast<int>(r.y + r.h * 0.55f);
                // The mask drops the top byte, so only red, green and blue are compared.
                return pixels[static_cast<size_t>(y * w + x)] & 0xFFFFFF;
            };
            EXPECT_EQ(face(row.main), 0xFFB347u) << row.scene << " " << w << "x" << hgt;
            EXPECT_EQ(face(row.other), 0x5B8DEFu) << row.scene << " " << w << "x" << hgt;
        }
    }
}

TEST_F(GameScenes, ClickOnTheMenusDrawnPlayButtonStartsTheLevel) {
    ghost::testing::HeadlessEngine h;
    game::registerScenes(h.engine());
    FrontEndOptions fo;
    fo.width = 720;
    fo.height = 1280;
    auto fe = FrontEnd::openOffscreen(h.engine(), fo);
    h.engine().loadSceneNow(game::firstScene());
    h.step();
    h.engine().loadSceneNow("Menu");
    h.step(2);
    fe->draw();
    GameObject* play = h.engine().findObject("Play");
    ASSERT_NE(play, nullptr);
    // The position is taken from the layout at the current screen size, so the test follows the
    // button if it is moved.
    auto centre = UiSystem::buttonCenter(*play->getComponent<Button>(), fe->screenSize());
    ASSERT_TRUE(centre.has_value());
    fe->pointerDown(*centre);
    h.step();
    fe->pointerUp(*centre);
    // Two frames after the release leave room for the handler to run and for the scene change it
    // asks for.
    h.step(2);
    EXPECT_EQ(h.engine().activeSceneName(), "Game");
}

} // namespace
} // namespace ghost::sdl
