/*
 * Declares the Canvas that draws through the SDL front end. It keeps no drawing state beyond its
 * links to the painter, text renderer and art cache, so what one call leaves behind for the next
 * lives in those objects.
 */
#pragma once

#include "engine/render/Canvas.h"

namespace ghost::sdl {

// Forward declarations are enough, as the class holds only references and a pointer.
class ArtCache;
class Painter;
class TextRenderer;

/// The canvas on the front end's painter, art cache and text: what the figure sets draw
/// on. Borrows all three; art may be null (no drawings: every art() is empty). Main thread
/// only.
class SdlCanvas final : public Canvas {
public:
    // The objects passed in must outlive the canvas, which neither copies nor frees them.
    SdlCanvas(Painter& painter, TextRenderer& text, ArtCache* art)
        : m_painter(painter), m_text(text), m_art(art) {}

    void fillRect(const ScreenRect& r, Color color) override;
    void fillRoundedRect(const ScreenRect& r, float radius, Color color) override;
    void strokeRoundedRect(const ScreenRect& r, float radius, float width, Color color) override;
    void fillGradientRect(const ScreenRect& r, Color top, Color bottom) override;
    void fillCircle(Vec2 centre, float radius, Color color) override;
    void fillEllipse(Vec2 centre, float rx, float ry, Color color, float rotationRad) override;
    void ring(Vec2 centre, float radius, float width, Color color) override;
    void fillSector(Vec2 centre, float radius, float startRad, float endRad, Color centreColor,
                    Color edgeColor) override;
    void fillConvex(const std::vector<Vec2>& corners, Color color) override;
    void fillFan(Vec2 centre, const std::vector<Vec2>& outline, Color centreColor, Color edgeColor,
                 bool closed) override;
    void line(Vec2 a, Vec2 b, float width, Color color) override;
    void polyline(const std::vector<Vec2>& points, float width, Color color, bool closed) override;
    // The Picture carries a bare texture pointer that this class never frees; how long it stays
    // drawable is up to the art cache.
    Picture art(const std::string& name, int w, int h, const std::string& css, bool mirrored,
                Color tint) override;
    void blit(Picture picture, const ScreenRect& dst, Color tint) override;
    void blitLeaning(Picture picture, const ScreenRect& dst, Color tint, float leanDegrees) override;
    void textCentered(const std::string& text, Vec2 centre, float pixelSize, Color color) override;

private:
    Painter& m_painter;
    TextRenderer& m_text;
    // A pointer, unlike the other two, because it may be null; only art() reads it.
    ArtCache* m_art;
};

} // namespace ghost::sdl
