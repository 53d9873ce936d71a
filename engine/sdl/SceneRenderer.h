#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Color.h"
#include "engine/render/FigureSet.h"
#include "engine/sdl/ScreenEffects.h"
#include "engine/sdl/SdlCanvas.h"
#include "engine/ui/UiRect.h"

struct SDL_Texture;

namespace ghost {
class Button;
class Engine;
class FigureSets;
class GameObject;
class Shape;
class Figure;
class UiRect;
class WorldView;
struct WorldDrawable;
} // namespace ghost

namespace ghost::sdl {

class ArtCache;
class Painter;
class TextRenderer;

/// Draws one frame of whatever the engine's scene holds, in three passes a new widget or an
/// overlay can join: the level (shapes and figures through the main camera; the leading boxes
/// with art are baked into one picture while they stay put), the particles, then every
/// screen rect with its label, button state and icon. It knows the engine's components only,
/// never the game: every figure and icon is drawn by the figure set the engine has for its id
/// (Engine::figures()), on a canvas. Main thread only.
class SceneRenderer {
public:
    /// art may be null: everything is drawn with shapes.
    SceneRenderer(Painter& painter, TextRenderer& text, ArtCache* art = nullptr);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Background colour behind everything.
    Color background = Color::hex(0x1B1F3B);

    /// Notes what the scene shows for the motion; once per engine frame, at its start.
    void observe(const Engine& engine, Vec2 screenSize);
    void render(const Engine& engine, Vec2 screenSize);
    /// The pointer, for the pressed look of a button under it; none when not held.
    void setPointer(bool held, Vec2 position);
    /// The button keys and pads would click, ringed so the player sees it; null: none shown.
    void setFocus(const UiRect* rect) { m_focus = rect; }
    /// Forgets the baked level picture (the window's size changed).
    void invalidate();
    const ScreenEffects& effects() const { return m_effects; }
    /// The canvas the figures are drawn on, for tests and tools.
    Canvas& canvas() { return m_canvas; }

private:
    // The level (SceneRendererWorld.cpp)
    void drawWorld(const std::vector<WorldDrawable>& drawables, const WorldView& view, double time);
    /// Draws the leading art boxes, baked; covered: the screen is painted already, else it is
    /// cleared first where the boxes do not come as one picture of the whole screen.
    size_t bakeBackground(const std::vector<WorldDrawable>& drawables, const WorldView& view, bool covered);
    void drawArtBox(const Shape& shape, const WorldView& view);
    void drawBackdrop(const Shape& ground, const WorldView& view);
    /// Art repeated along the long side of r in pieces about pieceLength long (0: square).
    void drawPieces(const std::string& art, const ScreenRect& r, float pieceLength);
    void drawShape(const Shape& shape, const WorldView& view, double time);
    void drawFigureOf(const Figure& figure, const WorldView& view, double time);
    /// Through the figure set for its id; a plain disc in its tint when none draws it.
    void drawFigure(const FigureDraw& figure);
    void drawWorldLabels(const Engine& engine, const WorldView& view);
    // The interface (SceneRendererUi.cpp)
    /// The rects with text this frame, which the sky's stars keep out of (a star never
    /// twinkles inside a title); before anything is drawn, as the level may draw the sky.
    void noteTextRects(const Engine& engine, Vec2 screenSize);
    void drawUi(const Engine& engine, Vec2 screenSize, double time);
    void drawRect(const UiRect& rect, Vec2 screenSize, double time);
    /// Pixels a caption on its own rect sinks by with the pressed button it belongs to.
    float captionSink(const GameObject& caption, Vec2 screenSize);
    /// A chunky button; returns how far its face sank, in pixels.
    float drawButton(const UiRect& rect, const Button& button, const ScreenRect& box, Color fill,
                     float scale);
    void drawPanel(const UiRect& rect, const ScreenRect& box, Color fill, Vec2 screenSize);
    void drawIcon(const UiRect& rect, const ScreenRect& box, double time);
    void drawSky(const ScreenRect& box, double time);
    void drawLabels(const GameObject& object, const UiRect& rect, Vec2 screenSize, bool self, Vec2 shift);
    Vec2 slideOf(const UiRect& rect, Vec2 screenSize);

    Painter& m_painter;
    TextRenderer& m_text;
    ArtCache* m_art;
    SdlCanvas m_canvas;
    ScreenEffects m_effects;
    const FigureSets* m_figures = nullptr;
    std::set<std::string> m_warned;      ///< figure ids without a set, warned about once
    std::vector<ScreenRect> m_textRects; ///< this frame's rects with text, kept clear of stars
    bool m_pointerHeld = false;
    Vec2 m_pointer;
    const UiRect* m_focus = nullptr;
    Vec2 m_screen{1280.0f, 720.0f};
    SDL_Texture* m_baked = nullptr;
    SDL_Texture* m_sky = nullptr;
    Vec2 m_skySize;
    std::vector<long long> m_bakedKey;
};

} // namespace ghost::sdl
