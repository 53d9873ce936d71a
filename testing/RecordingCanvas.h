#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Canvas.h"

namespace ghost {
class Engine;
}

namespace ghost::testing {

/// A canvas that draws nothing and keeps one line per call, its name first ("fillCircle",
/// "art NAME", "text TEXT"), so a figure set's drawing can be checked with no screen.
/// It has no art: every art() is empty, and figures fall back to their shapes.
class RecordingCanvas final : public Canvas {
public:
    /// One line per call so far, in order.
    const std::vector<std::string>& calls() const { return m_calls; }
    /// Calls whose line starts with prefix.
    size_t count(const std::string& prefix) const;
    /// Forgets the calls so far.
    void clear() { m_calls.clear(); }

    // Each drawing call records one line: its name, where it drew and its colour.

    /// Records "fillRect".
    void fillRect(const ScreenRect& r, Color color) override;
    /// Records "fillRoundedRect".
    void fillRoundedRect(const ScreenRect& r, float radius, Color color) override;
    /// Records "strokeRoundedRect".
    void strokeRoundedRect(const ScreenRect& r, float radius, float width, Color color) override;
    /// Records "fillGradientRect".
    void fillGradientRect(const ScreenRect& r, Color top, Color bottom) override;
    /// Records "fillCircle".
    void fillCircle(Vec2 centre, float radius, Color color) override;
    /// Records "fillEllipse".
    void fillEllipse(Vec2 centre, float rx, float ry, Color color, float rotationRad) override;
    /// Records "ring".
    void ring(Vec2 centre, float radius, float width, Color color) override;
    /// Records "fillSector".
    void fillSector(Vec2 centre, float radius, float startRad, float endRad, Color centreColor,
                    Color edgeColor) override;
    /// Records "fillConvex".
    void fillConvex(const std::vector<Vec2>& corners, Color color) override;
    /// Records "fillFan".
    void fillFan(Vec2 centre, const std::vector<Vec2>& outline, Color centreColor, Color edgeColor,
                 bool closed) override;
    /// Records "line".
    void line(Vec2 a, Vec2 b, float width, Color color) override;
    /// Records "polyline".
    void polyline(const std::vector<Vec2>& points, float width, Color color, bool closed) override;
    /// Records "art NAME" and returns no picture, so figures draw their shapes instead.
    Picture art(const std::string& name, int w, int h, const std::string& css, bool mirrored,
                Color tint) override;
    /// Records "blit".
    void blit(Picture picture, const ScreenRect& dst, Color tint) override;
    /// Records "blitLeaning".
    void blitLeaning(Picture picture, const ScreenRect& dst, Color tint, float leanDegrees) override;
    /// Records "text TEXT".
    void textCentered(const std::string& text, Vec2 centre, float pixelSize, Color color) override;

private:
    void note(const std::string& name, Vec2 at, Color color);
    std::vector<std::string> m_calls;
};

/// Draws the figures of engine's scene through the engine's figure sets onto canvas, as the
/// front end does on a screen of screenSize pixels, in its order; returns the ids no set
/// draws (the front end's plain discs).
std::vector<std::string> drawFigures(const Engine& engine, Canvas& canvas, Vec2 screenSize);

} // namespace ghost::testing
