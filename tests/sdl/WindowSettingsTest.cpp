#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/Component.h"
#include "engine/input/Input.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/WindowSettings.h"
#include "engine/ui/Clipboard.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/OffscreenWindow.h"

namespace ghost::sdl {
namespace {

/// Counts the pause key and focus losses as the level sees them.
class PauseProbe : public Component {
public:
    int pauses = 0;
    int focusLosses = 0;
    void update() override {
        if (Input::of(engine()).pausePressed()) ++pauses;
        if (Input::of(engine()).focusLost()) ++focusLosses;
    }
};

TEST(WindowSettingsStore, RoundTripsAndRefusesBrokenValues) {
    ghost::testing::HeadlessEngine h;
    PreferenceStore& prefs = h.engine().preferences();
    EXPECT_EQ(WindowSettings::load(prefs).fullscreen, false);
    EXPECT_FALSE(WindowSettings::load(prefs).geometry);

    WindowSettings kept;
    kept.fullscreen = true;
    kept.geometry = WindowSettings::Geometry{-40, 120, 900, 1400};
    kept.save(prefs);
    WindowSettings back = WindowSettings::load(prefs);
    EXPECT_TRUE(back.fullscreen);
    EXPECT_EQ(back.geometry, kept.geometry);

    struct Broken {
        const char* key;
        bool text; // a text where a number belongs
        int32_t value;
    };
    constexpr Broken rows[] = {{WindowSettings::KEY_WIDTH, false, 20},
                               {WindowSettings::KEY_HEIGHT, false, 100'000},
                               {WindowSettings::KEY_X, true, 0},
                               {WindowSettings::KEY_FULLSCREEN, false, 7}};
    for (const Broken& row : rows) {
        kept.save(prefs);
        if (row.text)
            prefs.setString(row.key, "left");
        else
            prefs.setInt(row.key, row.value);
        h.log().clear();
        WindowSettings loaded = WindowSettings::load(prefs);
        EXPECT_EQ(h.log().linesContaining("window: stored").size(), 1u) << row.key;
        if (std::string(row.key) == WindowSettings::KEY_FULLSCREEN) {
            EXPECT_FALSE(loaded.fullscreen);
            EXPECT_EQ(loaded.geometry, kept.geometry);
        } else {
            EXPECT_FALSE(loaded.geometry) << row.key << ": the window opens at its default place";
            EXPECT_TRUE(loaded.fullscreen);
        }
    }
    EXPECT_FALSE(prefs.hasKey("CurrentChar"));
}

class WindowKeys : public sdltest::OffscreenWindowTest {
protected:
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void keyDown(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        push(e);
    }
    static void windowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        push(e);
    }
    static FrontEndOptions small() {
        FrontEndOptions o;
        o.width = 640;
        o.height = 360;
        o.vsync = false;
        return o;
    }
};

TEST_F(WindowKeys, PauseKeyFocusLossAndFullscreenReachTheGameAndTheNextRun) {
    ghost::testing::HeadlessEngine h;
    auto& probe = h.engine().createObject("Probe").addComponent<PauseProbe>();
    {
        auto fe = FrontEnd::openWindow(h.engine(), small());
        ASSERT_NE(fe, nullptr);
        ASSERT_TRUE(fe->step());
        EXPECT_FALSE(fe->fullscreen());
        ASSERT_TRUE(fe->windowSettings().geometry) << "the first window's place is kept";

        keyDown(SDLK_p);
        fe->step();
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        fe->step();
        EXPECT_EQ(probe.pauses, 1);
        EXPECT_EQ(probe.focusLosses, 1);

        keyDown(SDLK_F11);
        fe->step();
        EXPECT_TRUE(fe->fullscreen());
        EXPECT_EQ(h.engine().preferences().getInt(WindowSettings::KEY_FULLSCREEN, -1), 1);

        Clipboard::setText("ghost.help@example.org");
        EXPECT_FALSE(h.log().contains("clipboard: ")) << "a window takes the text itself";
    }
    Clipboard::setText("after the window");
    EXPECT_TRUE(h.log().contains("clipboard: after the window"));

    auto next = FrontEnd::openWindow(h.engine(), small());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->fullscreen()) << "the next run opens fullscreen";
    keyDown(SDLK_F11);
    next->step();
    EXPECT_FALSE(next->fullscreen());
    EXPECT_EQ(h.engine().preferences().getInt(WindowSettings::KEY_FULLSCREEN, -1), 0);

    FrontEndOptions asked = small();
    asked.restoreWindow = false;
    h.engine().preferences().setInt(WindowSettings::KEY_FULLSCREEN, 1);
    next.reset();
    auto sized = FrontEnd::openWindow(h.engine(), asked);
    ASSERT_NE(sized, nullptr);
    EXPECT_FALSE(sized->fullscreen()) << "a size asked for on the command line wins";
}

} // namespace
} // namespace ghost::sdl
