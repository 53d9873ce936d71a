/*
 * Plays the game through made-up SDL key, pad and stick events and checks focus, panels, pausing
 * and steering. The fixture's open creates a headless engine and an off-screen front end, runs the
 * first scene briefly and then loads the wanted one. Its helpers pass events to the front end, and
 * stepping the engine lets them take effect. Results are read from the UI focus, the scene's
 * objects, the preferences and the ghost's position. A test calls open before the other helpers,
 * because they use the two pointers it fills.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/CharacterScroller.h"
#include "game/GameManager.h"
#include "game/Hints.h"
#include "game/PauseMenu.h"
#include "game/Scenes.h"
#include "game/SettingsPanel.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

/// The game driven by keys and a pad only, through the SDL events a window would bring.
class Controls : public sdltest::Offscreen<> {
protected:
    void open(const std::string& scene) {
        m_headless = std::make_unique<ghost::testing::HeadlessEngine>();
        game::registerScenes(engine());
        m_frontEnd = FrontEnd::openOffscreen(engine(), FrontEndOptions{});
        // ASSERT macros return from the function they stand in without a value, so open has to be
        // void.
        ASSERT_NE(m_frontEnd, nullptr);
        engine().loadSceneNow(game::firstScene());
        m_headless->step();
        engine().loadSceneNow(scene);
        m_headless->step(3);
    }
    // The front end goes first because it was opened on the engine. Both are released before the
    // base class tears down, which leaving it to the members' destructors would be too late for.
    void TearDown() override {
        m_frontEnd.reset();
        m_headless.reset();
        Offscreen::TearDown();
    }
    Engine& engine() { return m_headless->engine(); }

    // Sends one event and steps no frame, so a caller can hold a key down across as many frames as
    // it likes.
    void key(SDL_Keycode code, bool down = true) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = code;
        m_frontEnd->handleEvent(e);
    }
    /// A key pressed and let go, and two frames for it to land.
    void press(SDL_Keycode code) {
        // Down and up both arrive before the next frame, so the game sees a key that is already
        // let go. Tests that need a held key call key() themselves.
        key(code, true);
        key(code, false);
        m_headless->step(2);
    }
    void pad(SDL_GameControllerButton button) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = static_cast<Uint8>(button);
        m_frontEnd->handleEvent(e);
        // The same event is sent again with a new type, which keeps the button it was filled with.
        e.type = SDL_CONTROLLERBUTTONUP;
        m_frontEnd->handleEvent(e);
        m_headless->step(2);
    }
    // One event is enough to hold the stick: the value stands until another is sent. No frame is
    // stepped here.
    void stick(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = value;
        m_frontEnd->handleEvent(e);
    }
    // An empty name means that nothing has the focus.
    std::string focused() {
        Button* b = engine().ui()->focused(engine());
        return b != nullptr ? b->gameObject().name() : std::string();
    }
    // False both for an object that is not found and for one hidden by itself or by a parent.
    bool shown(const std::string& name) {
        GameObject* o = engine().findObject(name);
        return o != nullptr && o->activeInHierarchy();
    }

    // Declared before the front end, so it is destroyed after it even where TearDown has not reset
    // them.
    std::unique_ptr<ghost::testing::HeadlessEngine> m_headless;
    std::unique_ptr<FrontEnd> m_frontEnd;
};

TEST_F(Controls, KeysWalkTheMenuIntoSettingsAndBackOutWithAVisibleFocus) {
    open("Menu");
    EXPECT_FALSE(engine().ui()->focusVisible()) << "no ring before a key is used";
    press(SDLK_DOWN);
    EXPECT_TRUE(engine().ui()->focusVisible());
    EXPECT_EQ(focused(), "Play") << "the first key shows the focus on the main action, and moves nothing";
    press(SDLK_DOWN);
    EXPECT_EQ(focused(), "Shop");
    // The S key moves the focus down just as the arrow does.
    press(SDLK_s);
    EXPECT_EQ(focused(), "Days");
    press(SDLK_s);
    EXPECT_EQ(focused(), "Settings Button");
    press(SDLK_RETURN);
    ASSERT_TRUE(shown("Settings"));
    EXPECT_EQ(focused(), "Music") << "the panel on top takes the focus";

    press(SDLK_RETURN);
    EXPECT_FALSE(Audio::musicOn());
    // The fallback is 1, so reading 0 proves that the switch was stored and not merely applied.
    EXPECT_EQ(engine().preferences().getInt(game::SettingsPanel::MUSIC_KEY, 1), 0);
    for (int i = 0; i < 4; ++i)
        press(SDLK_DOWN);
    EXPECT_EQ(focused(), "Reset Progress");
    // Gives the reset something to lose; the 7 must still be there after backing out.
    engine().preferences().setInt(game::GameManager::LEVEL_KEY, 7);
    press(SDLK_RETURN);
    ASSERT_TRUE(shown("Reset Confirm"));
    EXPECT_EQ(focused(), "Reset Cancel") << "a second Enter must not wipe the progress";
    // Escape in the menu is the back key that quits; Backspace and B go back without it.
    press(SDLK_BACKSPACE);
    EXPECT_FALSE(shown("Reset Confirm"));
    EXPECT_EQ(engine().preferences().getInt(game::GameManager::LEVEL_KEY, 0), 7);
    // One step back closes just the topmost panel.
    EXPECT_TRUE(shown("Settings"));
    pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(shown("Settings")) << "B closes the panel";
    EXPECT_FALSE(engine().quitRequested()) << "going back from a panel";

    // The mouse hides the ring again; the next key brings it back where it was.
    m_frontEnd->pointerDown({5, 5});
    m_frontEnd->pointerUp({5, 5});
    m_headless->step(2);
    EXPECT_FALSE(engine().ui()->focusVisible());
}

TEST_F(Controls, KeysTurnTheShopsRowAndTeachItsHint) {
    open("Shop");
    auto* scroller = engine().findComponents<game::CharacterScroller>().front();
    // The object's identity is compared later to see whether the row moved on.
    GameObject* first = scroller->currentCharacter.get();
    press(SDLK_RIGHT);
    // The first press shows the focus and this one moves it to the arrow.
    press(SDLK_RIGHT);
    EXPECT_EQ(focused(), "Arrow Right");
    press(SDLK_RETURN);
    // Leaves the row sixty frames to turn before the current character is compared.
    m_headless->step(60);
    EXPECT_NE(scroller->currentCharacter.get(), first) << "the row turned";
    EXPECT_TRUE(game::Hints::seen(engine().preferences(), "hint_shop")) << "turning it is the hint's lesson";
    press(SDLK_ESCAPE);
    EXPECT_TRUE(shown("Menu")) << "going back leaves the shop";
    EXPECT_FALSE(engine().quitRequested()) << "a press let go before the menu came is no quit";
}

TEST_F(Controls, EscapeHeldInTheMenuStillQuits) {
    open("Menu");
    key(SDLK_ESCAPE, true);
    // The key is still down while these frames run, unlike with press(), and that is what makes
    // the menu quit.
    m_headless->step(2);
    EXPECT_TRUE(engine().quitRequested());
}

TEST_F(Controls, PadPausesTheLevelResumesItAndSteersTheGhost) {
    open("Game");
    auto* menu = engine().findComponents<game::PauseMenu>().front();
    pad(SDL_CONTROLLER_BUTTON_B);
    ASSERT_TRUE(menu->isPaused()) << "B in a level pauses";
    EXPECT_EQ(focused(), "Resume");
    pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused(), "Pause Retry");
    // The focus is on Pause Retry here, so B has to resume whichever button is focused.
    pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(menu->isPaused()) << "B on the pause panel resumes";

    GameObject* ghost = engine().findObject("Ghost");
    ASSERT_NE(ghost, nullptr);
    const Vec3 before = ghost->transform().position();
    // Close to the end of SDL's axis range, which runs from -32768 to 32767, so this is nearly
    // full left.
    stick(SDL_CONTROLLER_AXIS_LEFTX, -32000);
    m_headless->step(30);
    const Vec3 moved = ghost->transform().position();
    EXPECT_LT(moved.x, before.x - 0.3f) << "the left stick steers the ghost left";
    // Let go, the ghost stops where it is.
    stick(SDL_CONTROLLER_AXIS_LEFTX, 0);
    // Thirty frames to come to a stop before the resting place is noted; the thirty after that may
    // shift it by no more than 0.01.
    m_headless->step(30);
    const Vec3 rest = ghost->transform().position();
    m_headless->step(30);
    EXPECT_NEAR(ghost->transform().position().x, rest.x, 0.01f);
}

TEST_F(Controls, ArrowKeysSteerTheGhostWithoutPausing) {
    open("Game");
    GameObject* ghost = engine().findObject("Ghost");
    ASSERT_NE(ghost, nullptr);
    const Vec3 before = ghost->transform().position();
    // Held through key(), since press() would let it go before a frame had run.
    key(SDLK_UP, true);
    m_headless->step(30);
    key(SDLK_UP, false);
    EXPECT_GT(ghost->transform().position().z, before.z + 0.3f) << "up the screen is +z";
    // Steering keys share the keyboard with the menu keys and must not bring up the pause panel.
    EXPECT_FALSE(engine().findComponents<game::PauseMenu>().front()->isPaused());
}

} // namespace
} // namespace ghost::sdl
