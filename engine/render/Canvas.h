#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Color.h"
#include "engine/ui/UiRect.h"

namespace ghost {

/// A drawing from the art folder as the canvas keeps it, ready to be copied; empty when
/// there is no such drawing. Valid until the frame ends.
struct Picture {
    void* handle = nullptr;
    explicit operator bool() const { return handle != nullptr; }
};

/// What a figure set draws on: filled and stroked 2D shapes in float pixels (y down),
/// blended by alpha, the art folder's drawings, and centred text. The front end implements
/// it; a figure set never sees the renderer behind it. The defaults of the calls are the
/// canvas's own (a caller holds a Canvas). Main thread only.
class Canvas {
public:
    virtual ~Canvas() = default;

    /// An axis-aligned rect.
    virtual void fillRect(const ScreenRect& r, Color color) = 0;
    virtual void fillRoundedRect(const ScreenRect& r, float radius, Color color) = 0;
    virtual void strokeRoundedRect(const ScreenRect& r, float radius, float width, Color color) = 0;
    /// Vertical gradient from top to bottom colour.
    virtual void fillGradientRect(const ScreenRect& r, Color top, Color bottom) = 0;
    virtual void fillCircle(Vec2 centre, float radius, Color color) = 0;
    /// rotationRad turns the ellipse clockwise on screen.
    virtual void fillEllipse(Vec2 centre, float rx, float ry, Color color, float rotationRad = 0.0f) = 0;
    virtual void ring(Vec2 centre, float radius, float width, Color color) = 0;
    /// Arc-shaped wedge from startRad to endRad (clockwise from +x); centre and edge colours
    /// blend across it.
    virtual void fillSector(Vec2 centre, float radius, float startRad, float endRad, Color centreColor,
                            Color edgeColor) = 0;
    /// Convex polygon, corners in order.
    virtual void fillConvex(const std::vector<Vec2>& corners, Color color) = 0;
    /// Fan from centre over an outline (star-shaped about centre); closed joins the last
    /// corner back to the first.
    virtual void fillFan(Vec2 centre, const std::vector<Vec2>& outline, Color centreColor, Color edgeColor,
                         bool closed = true) = 0;
    virtual void line(Vec2 a, Vec2 b, float width, Color color) = 0;
    virtual void polyline(const std::vector<Vec2>& points, float width, Color color, bool closed = false) = 0;

    /// The art drawing `name` (NAME.svg) at about w x h pixels, with a user style sheet,
    /// mirrored left to right or not, its colours multiplied by tint (alpha ignored).
    /// Pictures are kept, so asking every frame at the same size is cheap.
    virtual Picture art(const std::string& name, int w, int h, const std::string& css = {},
                        bool mirrored = false, Color tint = Color::white()) = 0;
    /// A picture stretched over dst, multiplied by tint (its alpha is the opacity).
    virtual void blit(Picture picture, const ScreenRect& dst, Color tint = Color::white()) = 0;
    /// A picture over dst leaning by leanDegrees about its centre (clockwise). [Limit: +-30]
    virtual void blitLeaning(Picture picture, const ScreenRect& dst, Color tint, float leanDegrees) = 0;
    /// One line of text centred on centre, pixelSize high.
    virtual void textCentered(const std::string& text, Vec2 centre, float pixelSize, Color color) = 0;
};

} // namespace ghost
