/*
 * Opens the pause panel over a running level without a window and checks the resulting picture.
 * Each test calls openLevel, which builds the engine and then the front end that draws it, and
 * afterwards pauses, steps the engine and asks for one picture. One test reads the log and the
 * spread of colours, the other a single pixel of the panel. Both run in English in landscape and
 * in Chinese in portrait.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "engine/Log.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/ui/UiRect.h"
#include "game/PauseMenu.h"
#include "game/Scenes.h"
#include "game/Showcase.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

class PausePanel
    : public sdltest::Offscreen<::testing::TestWithParam<std::pair<SystemLanguage, std::pair<int, int>>>> {
protected:
    /// The first level, drawn off screen in the parameter's language and window shape.
    void openLevel() {
        const auto& [language, shape] = GetParam();
        ghost::testing::HeadlessOptions options;
        options.language = language;
        m_headless = std::make_unique<ghost::testing::HeadlessEngine>(options);
        game::registerScenes(m_headless->engine());
        FrontEndOptions fo;
        fo.width = shape.first;
        fo.height = shape.second;
        m_frontEnd = FrontEnd::openOffscreen(m_headless->engine(), fo);
        ASSERT_NE(m_frontEnd, nullptr);
        m_headless->engine().loadSceneNow(game::firstScene());
        m_headless->step();
        m_headless->engine().loadSceneNow("Game");
        m_headless->step(5);
    }
    // The front end was opened on the engine, so it goes first, while the engine still exists. The
    // process state is reset once neither is left.
    void TearDown() override {
        m_frontEnd.reset();
        m_headless.reset();
        Offscreen::TearDown();
    }

    std::unique_ptr<ghost::testing::HeadlessEngine> m_headless;
    std::unique_ptr<FrontEnd> m_frontEnd;
};

TEST_P(PausePanel, DrawsOverTheLevelWithoutComplaint) {
    const auto& [language, shape] = GetParam();
    // A failed ASSERT inside openLevel only returns from openLevel. The wrapper ends the test as
    // well, which would otherwise go on to use a null m_frontEnd.
    ASSERT_NO_FATAL_FAILURE(openLevel());
    ghost::testing::HeadlessEngine& h = *m_headless;
    std::unique_ptr<FrontEnd>& fe = m_frontEnd;
    auto menus = h.engine().findComponents<game::PauseMenu>();
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_TRUE(menus.front()->pause());
    h.step(2);
    fe->draw();
    if (const char* dir = std::getenv("GHOST_TEST_PICTURES"))
        fe->savePng(std::string(dir) + "/pause-" + std::to_string(shape.first) + "x" +
                    std::to_string(shape.second) + (language == SystemLanguage::Chinese ? "-zh" : "") +
                    ".png");
    EXPECT_GT(sdltest::distinctColors(fe->pixels()), 12u);
    for (const auto& e : h.log().entries()) {
        // Searching back from position 0 can match only at the start, so this is a prefix test.
        // Plain messages with these prefixes are allowed.
        bool complaint = (e.text.rfind("text:", 0) == 0 || e.text.rfind("render:", 0) == 0) &&
                         e.severity != Severity::Message;
        EXPECT_FALSE(complaint) << e.text;
    }
}

// The game's time stands still while paused; the panel still rises into place over it.
TEST_P(PausePanel, RisesIntoPlaceWhileTheLevelIsHeld) {
    const auto& [language, shape] = GetParam();
    ASSERT_NO_FATAL_FAILURE(openLevel());
    ghost::testing::HeadlessEngine& h = *m_headless;
    std::unique_ptr<FrontEnd>& fe = m_frontEnd;
    ASSERT_TRUE(game::Showcase::pause(h.engine()));
    const double heldAt = h.engine().time().time;
    h.step(30);
    // Exact equality is meant: a held clock adds nothing in 30 steps, so there is no rounding to
    // allow for.
    EXPECT_EQ(h.engine().time().time, heldAt);
    fe->draw();
    GameObject* box = h.engine().findObject("Pause Box");
    ASSERT_NE(box, nullptr);
    const ScreenRect r = box->getComponent<UiRect>()->screenRect(fe->screenSize());
    const auto pixels = fe->pixels();
    // Just inside its top edge, beside the heading: the panel's own face, not the dimmed level.
    const int x = static_cast<int>(r.x + r.w * 0.06f), y = static_cast<int>(r.y + r.h * 0.06f);
    // Pixels are stored row by row: at a width of 1280 the point (500, 200) is at 200 * 1280 + 500
    // = 256500. The mask drops alpha from the comparison.
    EXPECT_EQ(pixels[static_cast<size_t>(y * shape.first + x)] & 0xFFFFFF, 0x26314Au);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesAndShapes, PausePanel,
                         ::testing::Values(std::pair{SystemLanguage::English, std::pair{1280, 720}},
                                           std::pair{SystemLanguage::Chinese, std::pair{720, 1280}}));

} // namespace
} // namespace ghost::sdl
