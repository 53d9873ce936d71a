/*
 * Forwards Canvas calls to the borrowed painter, art cache and text renderer. Shapes go to the
 * painter with their arguments unchanged. Pictures take two steps: art() wraps a cached texture in
 * a Picture, and blit() or blitLeaning() unwraps and draws it. Text is first reported to the
 * painter and then drawn by the text renderer through that same painter.
 */
#include "engine/sdl/SdlCanvas.h"

#include "engine/sdl/ArtCache.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/TextRenderer.h"

namespace ghost::sdl {

namespace {

// The handle's type is not checked, so only a Picture whose handle is an SDL texture, such as one
// from art(), may be passed in.
SDL_Texture* textureOf(Picture picture) {
    return static_cast<SDL_Texture*>(picture.handle);
}

} // namespace

// Like the other shape calls, this checks nothing: empty rects, zero radii or short outlines reach
// the painter as they are.
void SdlCanvas::fillRect(const ScreenRect& r, Color color) {
    m_painter.fillRect(r, color);
}

void SdlCanvas::fillRoundedRect(const ScreenRect& r, float radius, Color color) {
    m_painter.fillRoundedRect(r, radius, color);
}

void SdlCanvas::strokeRoundedRect(const ScreenRect& r, float radius, float width, Color color) {
    m_painter.strokeRoundedRect(r, radius, width, color);
}

void SdlCanvas::fillGradientRect(const ScreenRect& r, Color top, Color bottom) {
    m_painter.fillGradientRect(r, top, bottom);
}

void SdlCanvas::fillCircle(Vec2 centre, float radius, Color color) {
    m_painter.fillCircle(centre, radius, color);
}

void SdlCanvas::fillEllipse(Vec2 centre, float rx, float ry, Color color, float rotationRad) {
    m_painter.fillEllipse(centre, rx, ry, color, rotationRad);
}

void SdlCanvas::ring(Vec2 centre, float radius, float width, Color color) {
    m_painter.ring(centre, radius, width, color);
}

void SdlCanvas::fillSector(Vec2 centre, float radius, float startRad, float endRad, Color centreColor,
                           Color edgeColor) {
    m_painter.fillSector(centre, radius, startRad, endRad, centreColor, edgeColor);
}

void SdlCanvas::fillConvex(const std::vector<Vec2>& corners, Color color) {
    m_painter.fillConvex(corners, color);
}

void SdlCanvas::fillFan(Vec2 centre, const std::vector<Vec2>& outline, Color centreColor, Color edgeColor,
                        bool closed) {
    m_painter.fillFan(centre, outline, centreColor, edgeColor, closed);
}

void SdlCanvas::line(Vec2 a, Vec2 b, float width, Color color) {
    m_painter.line(a, b, width, color);
}

void SdlCanvas::polyline(const std::vector<Vec2>& points, float width, Color color, bool closed) {
    m_painter.polyline(points, width, color, closed);
}

Picture SdlCanvas::art(const std::string& name, int w, int h, const std::string& css, bool mirrored,
                       Color tint) {
    // Without an art cache the caller gets an empty Picture, which both blits skip, so it can draw
    // the result without testing it.
    if (m_art == nullptr) return {};
    return {m_art->texture(name, w, h, css, mirrored, tint)};
}

void SdlCanvas::blit(Picture picture, const ScreenRect& dst, Color tint) {
    // An empty Picture draws nothing and reports nothing.
    if (picture) m_painter.blit(textureOf(picture), dst, tint);
}

void SdlCanvas::blitLeaning(Picture picture, const ScreenRect& dst, Color tint, float leanDegrees) {
    if (picture) m_painter.blitLeaning(textureOf(picture), dst, tint, leanDegrees);
}

void SdlCanvas::textCentered(const std::string& text, Vec2 centre, float pixelSize, Color color) {
    // The text's own textures may be freed and their addresses reused; the text is what it draws.
    m_painter.note(text);
    m_text.drawCentered(m_painter, text, centre, pixelSize, color);
}

} // namespace ghost::sdl
