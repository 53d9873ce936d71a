#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace ghost::sdl {

class Painter;
class TextRenderer;

/// A panel of text over the picture, opened and closed by a key of the front end (F12).
/// While open, it asks its provider for the lines once per drawn frame; cells of a line
/// split by '\t' are laid out in columns. It only draws: pointer input never reaches it,
/// so open or closed, every tap goes to the game or the ad below; keys reach it only through
/// a key handler, and only while it is open. Main thread only.
class TextPanelOverlay {
public:
    using Provider = std::function<std::vector<std::string>()>;
    /// Takes a key pressed while the panel is open: a lower-case letter or a digit as its
    /// character, or KEY_UP / KEY_DOWN; true when it used it, and the key then goes no further.
    using KeyHandler = std::function<bool(int32_t key)>;
    static constexpr int32_t KEY_UP = -1;
    static constexpr int32_t KEY_DOWN = -2;

    TextPanelOverlay(std::string title, Provider provider);

    /// Keys for the panel while it is open (the mediation debugger's actions); none by default.
    void setKeyHandler(KeyHandler handler) { m_keys = std::move(handler); }
    /// A key pressed: handed to the key handler when the panel is open and has one.
    bool key(int32_t key) { return m_open && m_keys && m_keys(key); }

    void toggle() { m_open = !m_open; }
    bool isOpen() const { return m_open; }
    /// The lines of the last frame drawn open; empty before.
    const std::vector<std::string>& lines() const { return m_lines; }

    void draw(Painter& painter, TextRenderer& text, Vec2 screen);

private:
    std::string m_title;
    Provider m_provider;
    KeyHandler m_keys;
    bool m_open = false;
    std::vector<std::string> m_lines;
};

} // namespace ghost::sdl
