#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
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
    /// Goes through the frame render() would draw without drawing anything, so the art it
    /// will ask for is being made (ArtCache) before the frame itself is drawn.
    void askArt(const Engine& engine, Vec2 screenSize);
    /// The pointer, for the pressed look of a button under it; none when not held.
    void setPointer(bool held, Vec2 position);
    /// The button keys and pads would click, ringed so the player sees it; null: none shown.
    void setFocus(const UiRect* rect) { m_focus = rect; }
    /// Off: every frame is drawn whole, never through the layer of what stays put (the same
    /// pixels, for tests that compare the two).
    void setLayered(bool on) { m_layered = on; }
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
    /// The last opaque sky over the whole screen, which hides all drawn before it; null: none.
    const UiRect* coverOf(const Engine& engine, Vec2 screenSize);
    bool isSky(const UiRect& rect, Vec2 screenSize);
    /// From cover on when there is one, through the layer of what stays put.
    void drawUi(const Engine& engine, Vec2 screenSize, double time, const UiRect* cover);
    /// What a rect draws, in the order drawn: each a piece of the layer or drawn over it.
    enum class Part : uint8_t { Sky, Stars, Body, Icon, Labels, Ring };
    struct Piece {
        const UiRect* rect;
        Part part;
    };
    struct Drawn {
        const UiRect* rect;
        Part part;
        uint64_t digest;
        std::vector<ScreenRect> boxes;
        std::vector<ScreenRect> whole; ///< boxes a clip must not cut (Painter::Probe)
    };
    /// Where a rect is this frame: slid in, and its caption and icon sunk with a pressed face.
    struct Place {
        Vec2 slide;
        ScreenRect box;
        Vec2 shift;
        const Button* button = nullptr;
        Color fill;
    };
    Place placeOf(const UiRect& rect, Vec2 screenSize);
    void drawPiece(const Piece& piece, Vec2 screenSize, double time);
    void drawBody(const UiRect& rect, const Place& place, Vec2 screenSize);
    void drawLayered(const std::vector<Piece>& pieces, Vec2 screenSize, double time);
    /// Makes the layer of the steady pieces and draws the frame through it; false: drawn
    /// whole, without one.
    bool remakeLayer(const std::vector<Piece>& pieces, const std::vector<Drawn>& drawn,
                     std::vector<bool>& inLayer, Vec2 screenSize, double time);
    /// Draws anew, from the sky up, the spots where a moving piece lies under the layer.
    void redrawUnder(const std::vector<Piece>& pieces, const std::vector<Drawn>& drawn,
                     const std::vector<bool>& inLayer, Vec2 screenSize, double time);
    /// Frames before this one that drew the piece the same; 0 when it changed.
    int steadyFor(const Drawn& drawn) const;
    void noteSteady(const std::vector<Drawn>& drawn, const std::vector<bool>& inLayer);
    /// Pixels a caption on its own rect sinks by with the pressed button it belongs to.
    float captionSink(const GameObject& caption, Vec2 screenSize);
    /// A chunky button; returns how far its face sank, in pixels.
    float drawButton(const UiRect& rect, const Button& button, const ScreenRect& box, Color fill,
                     float scale);
    void drawPanel(const UiRect& rect, const ScreenRect& box, Color fill, Vec2 screenSize);
    void drawIcon(const UiRect& rect, const ScreenRect& box, double time);
    void drawSky(const ScreenRect& box, double time);
    /// Paints the sky's picture for the box's size when it has none; outside any probe but
    /// askArt's, where it only asks for the sky's art.
    void prepareSky(const ScreenRect& box);
    /// The sky's gradient, moon and hills at the top left of the target; width: its pixels.
    void paintSky(const ScreenRect& box, int width);
    void drawSkyPicture(const ScreenRect& box);
    void drawStars(const ScreenRect& box, double time);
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
    uint64_t m_skyMade = 0; ///< skies painted so far, the sky picture's version
    SDL_Texture* m_layer = nullptr;
    Vec2 m_layerSize;
    std::vector<Drawn> m_layerParts; ///< what the layer holds, in the order drawn
    bool m_remakeLayer = false;
    bool m_layered = true;
    bool m_askOnly = false;                ///< in askArt: nothing is drawn, no picture is made or kept
    std::pair<int, int> m_skyToMake{0, 0}; ///< the sky's size in pixels when askArt found it to make
    /// Each piece's last digest and the frames before it that drew the same.
    std::map<std::pair<const void*, int>, std::pair<uint64_t, int>> m_steady;
};

} // namespace ghost::sdl
