#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/input/Input.h"
#include "engine/sdl/FrontEnd.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/OffscreenWindow.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

/// Counts the back key as the level sees it.
class BackProbe : public Component {
public:
    int pressed = 0;
    void update() override {
        if (Input::of(engine()).backPressed()) ++pressed;
    }
};

class WindowEvents : public sdltest::OffscreenWindowTest {
protected:
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void mouse(Uint32 type, Vec2 at) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        push(e);
    }
    static void finger(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    static void key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        push(e);
    }
};

TEST_F(WindowEvents, MouseTouchEscapeAndCloseReachTheEngine) {
    ghost::testing::HeadlessEngine h;
    sdltest::SmallScene scene;
    scene.build(h.engine(), "Window");
    auto& back = h.engine().createObject("Back").addComponent<BackProbe>();
    FrontEndOptions options;
    options.width = 1280;
    options.height = 720;
    options.vsync = false;
    auto fe = FrontEnd::openWindow(h.engine(), options);
    ASSERT_NE(fe, nullptr);
    ASSERT_TRUE(fe->step());
    Vec2 screen = fe->screenSize();
    Vec2 centre = *UiSystem::buttonCenter(*scene.button, screen);

    mouse(SDL_MOUSEBUTTONDOWN, centre);
    fe->step();
    mouse(SDL_MOUSEBUTTONUP, centre);
    fe->step();
    EXPECT_EQ(scene.clicks, 1);

    // Touch comes as shares of the window and lands on the same button.
    finger(SDL_FINGERDOWN, centre.x / screen.x, centre.y / screen.y);
    fe->step();
    finger(SDL_FINGERUP, centre.x / screen.x, centre.y / screen.y);
    fe->step();
    EXPECT_EQ(scene.clicks, 2);

    key(SDL_KEYDOWN, SDLK_ESCAPE);
    fe->step();
    key(SDL_KEYUP, SDLK_ESCAPE);
    fe->step();
    EXPECT_EQ(back.pressed, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(fe->step());
    EXPECT_TRUE(h.engine().quitRequested());
}

} // namespace
} // namespace ghost::sdl
