#pragma once

#include <SDL.h>

#include <map>

#include "engine/Math.h"

namespace ghost {
class Input;
}

namespace ghost::sdl {

/// Keys and game pads as steering and panel keys, through SDL's game controller API: arrows
/// and WASD or the left stick steer and step, the pad's cross steps, Enter, Space and the
/// pad's A are the main action, Escape, Backspace and the pad's B go back, the pad's Start
/// pauses. Escape stays the back key as well (held in the menu, it quits). Pads are opened as they are
/// plugged in and closed as they go. Owned by the front end; main thread only.
class GamePads {
public:
    explicit GamePads(Input& input) : m_input(input) {}
    ~GamePads();
    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    /// Takes a key or pad event and tells the input; false for any other event.
    bool handle(const SDL_Event& e);
    /// The steering now, from keys and sticks together. [Limit: each component -1..1]
    Vec2 axis() const;

    /// Stick travel below this share of its range is no steering. [Limit: 0..1]
    static constexpr float DEAD_ZONE = 0.25f;
    /// Stick travel past this share is one step through a panel. [Limit: 0..1]
    static constexpr float STEP_AT = 0.6f;

private:
    enum Hold { LEFT = 1, RIGHT = 2, UP = 4, DOWN = 8 };
    void key(int keycode, bool down, bool repeat);
    void padButton(int button, bool down);
    void stick(int axis, float value);
    void hold(int bit, bool down);
    void tellAxis();

    Input& m_input;
    int m_keys = 0;
    int m_cross = 0;
    Vec2 m_stick;
    std::map<int, SDL_GameController*> m_open; ///< by joystick instance id
};

} // namespace ghost::sdl
