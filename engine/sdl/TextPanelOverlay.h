#pragma once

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
/// so open or closed, every tap goes to the game or the ad below. Main thread only.
class TextPanelOverlay {
public:
    using Provider = std::function<std::vector<std::string>()>;

    TextPanelOverlay(std::string title, Provider provider);

    void toggle() { m_open = !m_open; }
    bool isOpen() const { return m_open; }
    /// The lines of the last frame drawn open; empty before.
    const std::vector<std::string>& lines() const { return m_lines; }

    void draw(Painter& painter, TextRenderer& text, Vec2 screen);

private:
    std::string m_title;
    Provider m_provider;
    bool m_open = false;
    std::vector<std::string> m_lines;
};

} // namespace ghost::sdl
