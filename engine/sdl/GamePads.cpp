/*
 * Turns SDL key and controller events into calls on the engine's Input, of two kinds: single
 * presses (step, confirm, cancel, pause, back) and one steering axis. The caller passes an event
 * to handle, which sorts it to the key, button or stick code and returns false for the types it
 * does not take. Held keys, held cross directions and the stick position are stored apart, so
 * letting go of one source leaves the others steering. After a change to any of them tellAxis adds
 * the three up afresh and sends the whole result.
 */
#include "engine/sdl/GamePads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/input/Input.h"

namespace ghost::sdl {

namespace {

// Cuts off without rescaling: 0.24 becomes 0 while 0.25 stays 0.25, so steering starts at a
// quarter, not at a creep.
float deadZoned(float v) {
    return std::abs(v) < GamePads::DEAD_ZONE ? 0.0f : v;
}

} // namespace

// Pads unplugged earlier were closed and erased in handle, so none is closed twice.
GamePads::~GamePads() {
    for (auto& [id, pad] : m_open)
        SDL_GameControllerClose(pad);
}

bool GamePads::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        key(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
            // On arrival the event's which is a device index, on removal an instance id. The map
            // is keyed by the instance id so that the removal can find the pad.
            m_open[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            // SDL may know no name for a pad, and a null pointer must not reach the string.
            const char* name = SDL_GameControllerName(pad);
            Log::message(std::string("input: game pad ") + (name != nullptr ? name : "(unnamed)") +
                         " plugged in");
        } else {
            Log::warning(std::string("input: cannot open a game pad (") + SDL_GetError() + ")");
        }
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        // A pad that could not be opened has no entry here, and its removal leaves the steering
        // alone.
        if (auto it = m_open.find(e.cdevice.which); it != m_open.end()) {
            SDL_GameControllerClose(it->second);
            m_open.erase(it);
            // A pad pulled out mid-steer must not leave the ghost running.
            m_stick = {};
            // The keyboard's bits are kept, so a held key goes on steering after the pad is gone.
            m_cross = 0;
            tellAxis();
        }
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        padButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        // SDL's range is -32768 to 32767, so full left comes out just below -1; stick clamps it.
        stick(e.caxis.axis, static_cast<float>(e.caxis.value) / 32767.0f);
        return true;
    default:
        return false;
    }
}

void GamePads::key(int keycode, bool down, bool repeat) {
    NavDirection dir = NavDirection::None;
    int bit = 0;
    switch (keycode) {
    case SDLK_LEFT:
    case SDLK_a:
        dir = NavDirection::Left;
        bit = LEFT;
        break;
    case SDLK_RIGHT:
    case SDLK_d:
        dir = NavDirection::Right;
        bit = RIGHT;
        break;
    case SDLK_UP:
    case SDLK_w:
        dir = NavDirection::Up;
        bit = UP;
        break;
    case SDLK_DOWN:
    case SDLK_s:
        dir = NavDirection::Down;
        bit = DOWN;
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
        // Repeats are dropped, so holding the key confirms once.
        if (down && !repeat) m_input.injectConfirm();
        return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        // Back is told of press and release, cancel of the press alone.
        if (!repeat) m_input.injectBack(down);
        if (down && !repeat) m_input.injectCancel();
        return;
    // Goes back without being the back key, which quits from the menu.
    case SDLK_BACKSPACE:
        if (down && !repeat) m_input.injectCancel();
        return;
    default:
        return;
    }
    // A held key steps on through a panel at the system's repeat rate.
    if (down) m_input.injectNavigate(dir);
    // Repeats change nothing about what is held, so only real presses and releases touch the bits.
    if (!repeat) {
        if (down)
            m_keys |= bit;
        else
            m_keys &= ~bit;
        tellAxis();
    }
}

// Actions fire on the press. Only the cross needs its releases too, because it also steers while
// held.
void GamePads::padButton(int button, bool down) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        if (down) m_input.injectConfirm();
        break;
    case SDL_CONTROLLER_BUTTON_B:
        if (down) m_input.injectCancel();
        break;
    case SDL_CONTROLLER_BUTTON_START:
        if (down) m_input.injectPauseKey();
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        hold(LEFT, down);
        if (down) m_input.injectNavigate(NavDirection::Left);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        hold(RIGHT, down);
        if (down) m_input.injectNavigate(NavDirection::Right);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        hold(UP, down);
        if (down) m_input.injectNavigate(NavDirection::Up);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        hold(DOWN, down);
        if (down) m_input.injectNavigate(NavDirection::Down);
        break;
    default:
        break;
    }
}

void GamePads::hold(int bit, bool down) {
    if (down)
        m_cross |= bit;
    else
        m_cross &= ~bit;
    tellAxis();
}

void GamePads::stick(int axis, float value) {
    // The right stick and the triggers arrive as axes too and are ignored.
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    value = std::clamp(value, -1.0f, 1.0f);
    float& component = axis == SDL_CONTROLLER_AXIS_LEFTX ? m_stick.x : m_stick.y;
    // Read before the overwrite, since a step needs both sides of the mark: 0.3 to 0.7 steps, 0.7
    // to 0.9 does not, and the stick must fall below 0.6 before it can step again.
    const float before = component;
    component = deadZoned(value);
    // A flick past the step mark is one step, not one a frame while it is held there.
    if (std::abs(before) < STEP_AT && std::abs(component) >= STEP_AT) {
        if (axis == SDL_CONTROLLER_AXIS_LEFTX)
            m_input.injectNavigate(component < 0 ? NavDirection::Left : NavDirection::Right);
        else
            m_input.injectNavigate(component < 0 ? NavDirection::Up : NavDirection::Down);
    }
    tellAxis();
}

// Opposite directions cancel to 0, and y grows downwards as on SDL's sticks. Right held with the
// stick at 0.5 sums to 1.5 and is clamped to 1; left held with it at 0.4 gives -0.6. Two keys give
// (1, 1), which is not shortened to length 1 here.
Vec2 GamePads::axis() const {
    const int held = m_keys | m_cross;
    Vec2 a{static_cast<float>(((held & RIGHT) != 0) - ((held & LEFT) != 0)),
           static_cast<float>(((held & DOWN) != 0) - ((held & UP) != 0))};
    a.x = std::clamp(a.x + m_stick.x, -1.0f, 1.0f);
    a.y = std::clamp(a.y + m_stick.y, -1.0f, 1.0f);
    return a;
}

// Sends the full state rather than a change, so call it after the stored values are updated.
void GamePads::tellAxis() {
    m_input.injectMoveAxis(axis());
}

} // namespace ghost::sdl
