#pragma once

#include <set>
#include <string>

#include "engine/Math.h"
#include "engine/render/Color.h"

namespace ghost::sdl {

class ArtCache;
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
    double time = 0.0;     ///< seconds, for idle motion
    double poseAge = 10.0; ///< seconds since the pose last changed, for one-off motion (a jump)
};

/// The drawings behind Look ids (see engine/render/Look.h for the list). Figures with a
/// drawing in the art cache are drawn from it (assets/art: "ghost" and "ghost-VARIANT",
/// "hunter", "coin", "tripod"); everything else, and every figure whose drawing is missing,
/// is made of flat shapes. Main thread only.
class LookPainter {
public:
    /// art may be null: shapes only.
    explicit LookPainter(ArtCache* art = nullptr) : m_art(art) {}
    /// Draws the figure; true when it came from art, false when made of shapes.
    bool draw(Painter& painter, const LookDraw& look);
    /// Whether id names a drawing (with or without a variant after a dot).
    static bool knows(const std::string& lookId);

private:
    bool ghostArt(Painter& p, const LookDraw& l, const std::string& variant);
    bool hunterArt(Painter& p, const LookDraw& l);
    bool coinArt(Painter& p, const LookDraw& l, bool spin);
    bool tripodArt(Painter& p, const LookDraw& l);

    void ghost(Painter& p, const LookDraw& l, const std::string& variant);
    void hunter(Painter& p, const LookDraw& l);
    void coin(Painter& p, const LookDraw& l, bool spin);
    void tripod(Painter& p, const LookDraw& l);
    void marker(Painter& p, const LookDraw& l);
    void blast(Painter& p, const LookDraw& l);
    void speaker(Painter& p, const LookDraw& l, bool on);
    void seenMark(Painter& p, const LookDraw& l, Vec2 above);

    ArtCache* m_art;
    std::set<std::string> m_warned;
};

} // namespace ghost::sdl
