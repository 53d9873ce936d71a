/*
 * Draws a flag on the canvas as one stroked pole and one filled triangle, both sized from the
 * figure's diameter.
 */
#include "FlagFigures.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Canvas.h"

namespace studio {

bool FlagFigures::draw(ghost::Canvas& canvas, const ghost::FigureDraw& f) {
    const float r = f.diameter * 0.5f;
    // With centre (0, 0) and diameter 2, r is 1: the foot is (-0.5, 1) and the top (-0.5, -1),
    // since y grows downwards.
    const ghost::Vec2 foot{f.centre.x - r * 0.5f, f.centre.y + r};
    const ghost::Vec2 top{foot.x, f.centre.y - r};
    canvas.line(foot, top, std::max(1.5f, r * 0.08f), f.paint(ghost::Color::hex(0x6B4F2A)));
    // The pennant's tip swings up and down a little, about once a second.
    const float wave = std::sin(static_cast<float>(f.time) * 6.0f) * r * 0.12f;
    const ghost::Color cloth = f.bodyColor.visible() ? f.bodyColor : ghost::Color::hex(0xE2483D);
    canvas.fillConvex({top, {top.x + r * 1.1f, top.y + r * 0.3f + wave}, {top.x, top.y + r * 0.6f}},
                      f.paint(cloth));
    return false;
}

} // namespace studio
