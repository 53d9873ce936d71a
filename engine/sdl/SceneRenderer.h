#pragma once

#include "engine/Math.h"
#include "engine/render/Color.h"
#include "engine/sdl/LookPainter.h"

namespace ghost {
class Engine;
class GameObject;
class Shape;
class Look;
class UiRect;
class WorldView;
} // namespace ghost

namespace ghost::sdl {

class Painter;
class TextRenderer;

/// Draws one frame of whatever the engine's scene holds: the level's shapes and looks
/// through the main camera, then every screen rect with its label, button state and icon.
/// It knows the engine's components only, never the game. Main thread only.
class SceneRenderer {
public:
    SceneRenderer(Painter& painter, TextRenderer& text);

    /// Background colour behind everything.
    Color background = Color::hex(0x1B2233);

    void render(const Engine& engine, Vec2 screenSize);
    /// The pointer, for the pressed look of a button under it; none when not held.
    void setPointer(bool held, Vec2 position) {
        m_pointerHeld = held;
        m_pointer = position;
    }

private:
    void drawShape(const Shape& shape, const WorldView& view, double time);
    void drawLook(const Look& look, const WorldView& view, double time);
    void drawWorldLabels(const Engine& engine, const WorldView& view);
    void drawUi(const Engine& engine, Vec2 screenSize, double time);
    void drawRect(const UiRect& rect, Vec2 screenSize, double time);
    void drawLabels(const GameObject& object, const UiRect& rect, Vec2 screenSize, bool self);

    Painter& m_painter;
    TextRenderer& m_text;
    LookPainter m_looks;
    bool m_pointerHeld = false;
    Vec2 m_pointer;
};

} // namespace ghost::sdl
