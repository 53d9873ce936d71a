#pragma once

#include <set>
#include <string>

#include "engine/Math.h"
#include "engine/render/Color.h"

namespace ghost::sdl {

class Painter;

/// One figure to draw, resolved to screen pixels.
struct LookDraw {
    std::string lookId;
    std::string pose = "idle";
    Color tint = Color::white();
    Color bodyColor = Color::clear(); ///< alpha 0: the look's own
    float opacity = 1.0f;
    Vec2 centre;
    float diameter = 40.0f; ///< pixels
    /// Screen direction the figure faces, radians (0 = right, y down).
    float facing = 0.0f;
    /// Upright figures show a yaw (radians) as a turn about their vertical axis.
    bool upright = false;
    float turn = 0.0f;
    double time = 0.0; ///< seconds, for idle motion
};

/// The drawings behind Look ids (see engine/render/Look.h for the list): every figure is
/// made of flat shapes, so nothing is loaded from disk. Main thread only.
class LookPainter {
public:
    void draw(Painter& painter, const LookDraw& look);
    /// Whether id names a drawing (with or without a variant after a dot).
    static bool knows(const std::string& lookId);

private:
    void ghost(Painter& p, const LookDraw& l, const std::string& variant);
    void hunter(Painter& p, const LookDraw& l);
    void coin(Painter& p, const LookDraw& l, bool spin);
    void tripod(Painter& p, const LookDraw& l);
    void marker(Painter& p, const LookDraw& l);
    void blast(Painter& p, const LookDraw& l);
    void speaker(Painter& p, const LookDraw& l, bool on);

    std::set<std::string> m_warned;
};

} // namespace ghost::sdl
