#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/TextPanelOverlay.h"
#include "engine/ui/UiSystem.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

using sdltest::SmallScene;

class TextPanelOverlayTest : public sdltest::Offscreen<::testing::Test> {
protected:
    static void pressKey(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
};

TEST_F(TextPanelOverlayTest, F12OpensAndClosesThePanelWhichFollowsItsProviderLive) {
    ghost::testing::HeadlessEngine h;
    SmallScene scene;
    scene.build(h.engine(), "Game");
    FrontEndOptions options;
    options.width = 640;
    options.height = 360;
    options.vsync = false;
    auto fe = FrontEnd::openWindow(h.engine(), options);
    ASSERT_NE(fe, nullptr);
    int calls = 0;
    fe->setOverlay(std::make_unique<TextPanelOverlay>("Inspector", [&calls] {
        ++calls;
        return std::vector<std::string>{"A\tB", "frame " + std::to_string(calls)};
    }));
    fe->step();
    EXPECT_EQ(calls, 0) << "a closed panel asks for nothing";

    pressKey(SDLK_F12);
    fe->step();
    ASSERT_TRUE(fe->overlay()->isOpen());
    fe->step();
    EXPECT_EQ(fe->overlay()->lines().back(), "frame 2");

    pressKey(SDLK_F12);
    fe->step();
    EXPECT_FALSE(fe->overlay()->isOpen());
    EXPECT_EQ(calls, 2);
}

TEST_F(TextPanelOverlayTest, AnOpenPanelCoversThePictureAndLeavesNoTraceOnceClosed) {
    ghost::testing::HeadlessEngine h;
    SmallScene scene;
    scene.build(h.engine(), "Game");
    auto fe = FrontEnd::openOffscreen(h.engine(), FrontEndOptions{});
    ASSERT_NE(fe, nullptr);
    fe->setOverlay(std::make_unique<TextPanelOverlay>("Inspector", [] {
        return std::vector<std::string>{"PLACEMENT\tSTATE", "levelend_it\tloaded"};
    }));
    h.step();
    fe->draw();
    const auto closed = fe->pixels();
    fe->overlay()->toggle();
    fe->draw();
    EXPECT_NE(fe->pixels(), closed);
    fe->overlay()->toggle();
    fe->draw();
    EXPECT_EQ(fe->pixels(), closed);
}

TEST_F(TextPanelOverlayTest, TapsReachTheGameWithThePanelClosedOrOpen) {
    ghost::testing::HeadlessEngine h;
    SmallScene scene;
    scene.build(h.engine(), "Menu");
    auto fe = FrontEnd::openOffscreen(h.engine(), FrontEndOptions{});
    ASSERT_NE(fe, nullptr);
    fe->setOverlay(
        std::make_unique<TextPanelOverlay>("Inspector", [] { return std::vector<std::string>{"x"}; }));
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        if (open) fe->overlay()->toggle();
        h.step();
        fe->draw();
        const auto centre = UiSystem::buttonCenter(*scene.button, fe->screenSize());
        ASSERT_TRUE(centre.has_value());
        const int before = scene.clicks;
        fe->pointerDown(*centre);
        h.step();
        fe->pointerUp(*centre);
        h.step();
        EXPECT_EQ(scene.clicks, before + 1);
    }
}

} // namespace
} // namespace ghost::sdl
