#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "engine/Log.h"
#include "engine/sdl/FrontEnd.h"
#include "game/PauseMenu.h"
#include "game/Scenes.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

class PausePanel : public ::testing::TestWithParam<std::pair<SystemLanguage, std::pair<int, int>>> {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ghost::testing::resetProcessState();
    }
    void TearDown() override { ghost::testing::resetProcessState(); }
};

TEST_P(PausePanel, DrawsOverTheLevelWithoutComplaint) {
    const auto& [language, shape] = GetParam();
    ghost::testing::HeadlessOptions options;
    options.language = language;
    ghost::testing::HeadlessEngine h(options);
    game::registerScenes(h.engine());
    FrontEndOptions fo;
    fo.width = shape.first;
    fo.height = shape.second;
    auto fe = FrontEnd::openOffscreen(h.engine(), fo);
    ASSERT_NE(fe, nullptr);
    h.engine().loadSceneNow(game::firstScene());
    h.step();
    h.engine().loadSceneNow("Game");
    h.step(5);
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
        bool complaint = (e.text.rfind("text:", 0) == 0 || e.text.rfind("render:", 0) == 0) &&
                         e.severity != Severity::Message;
        EXPECT_FALSE(complaint) << e.text;
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesAndShapes, PausePanel,
                         ::testing::Values(std::pair{SystemLanguage::English, std::pair{1280, 720}},
                                           std::pair{SystemLanguage::Chinese, std::pair{720, 1280}}));

} // namespace
} // namespace ghost::sdl
