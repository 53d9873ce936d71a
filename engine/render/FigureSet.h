#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Color.h"

namespace ghost {

class Canvas;
class Effects;
class Figure;
class WorldView;

/// One figure to draw (a Figure, or the icon of a UI rect), resolved to screen pixels.
struct FigureDraw {
    std::string id;
    std::string pose = "idle";
    Color tint = Color::white();
    Color bodyColor = Color::clear(); ///< alpha 0: the figure's own
    float opacity = 1.0f;             ///< 0..1
    Vec2 centre;
    float diameter = 40.0f; ///< pixels
    /// Screen direction the figure faces, radians (0 = right, y down).
    float facing = 0.0f;
    /// Upright figures show a yaw (radians) as a turn about their vertical axis.
    bool upright = false;
    float turn = 0.0f;
    double time = 0.0;     ///< seconds, for idle motion
    double poseAge = 10.0; ///< seconds since the pose last changed, for one-off motion (a jump)

    /// c through the figure's tint (rgb) and opacity.
    Color paint(Color c) const;
    /// A figure as it is seen through view at time (seconds); poseAge is left as it is.
    static FigureDraw of(const Figure& figure, const WorldView& view, double time);
};

/// A figure as the screen effects last saw it, for reactions.
struct FigureMoment {
    std::string id;
    std::string pose;
    Vec2 at;           ///< screen pixels
    float size = 0.0f; ///< pixels across
};

/// The drawings behind a family of figure ids, with their reactions: how each is drawn on
/// a canvas, and what the screen does when one changes its pose or goes away. A game
/// registers its sets with its engine (Engine::figures()); the front end asks them. Main
/// thread only.
class FigureSet {
public:
    virtual ~FigureSet() = default;
    /// Whether this set draws id (which may carry a variant after a dot).
    virtual bool draws(const std::string& id) const = 0;
    /// Draws the figure; true when it came from art, false when made of shapes.
    virtual bool draw(Canvas& canvas, const FigureDraw& figure) = 0;
    /// A figure drawn in the last frame shows a new pose in this one.
    virtual void poseChanged(Effects& /*effects*/, const FigureMoment& /*figure*/,
                             const std::string& /*from*/) {}
    /// The figures of this set that were drawn in the last frame and are gone in this one,
    /// in one call per frame (several at once may be a whole scene going away).
    virtual void removed(Effects& /*effects*/, const std::vector<FigureMoment>& /*gone*/) {}
};

/// The figure sets an engine knows, asked in the order they were added. Owned by the engine.
class FigureSets {
public:
    void add(std::shared_ptr<FigureSet> set);
    /// The first set that draws id; null when none does.
    FigureSet* find(const std::string& id) const;
    size_t size() const { return m_sets.size(); }

private:
    std::vector<std::shared_ptr<FigureSet>> m_sets;
};

} // namespace ghost
