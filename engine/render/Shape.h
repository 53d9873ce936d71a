#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/Color.h"

namespace ghost {

enum class ShapeKind {
    Circle,   ///< radius
    Box,      ///< size (x along the object's x, y along its z)
    Sector,   ///< radius and angleDegrees, centred on the object's forward (+z)
    Polyline, ///< points, joined in order; closed when `closed`
};

/// Makes its object visible as a flat shape on the level's ground plane (x-z), seen from
/// above through the main camera. Position, yaw and scale come from the object's world
/// transform. Drawn while the object is active in the hierarchy and the component enabled;
/// lower layers first, then in creation order. Plain data: set the fields in a scene builder
/// and change them at any time.
class Shape : public Component {
public:
    ShapeKind kind = ShapeKind::Circle;
    float radius = 0.5f;        ///< metres (circle, sector)
    Vec2 size{1.0f, 1.0f};      ///< metres (box): x along world x, y along world z before yaw
    float angleDegrees = 90.0f; ///< full opening of a sector, 0..360
    /// Polyline corners. Relative to the object (transformed with it) unless worldPoints.
    std::vector<Vec3> points;
    bool worldPoints = false;
    bool closed = false;
    float lineWidth = 0.08f; ///< metres, for polylines and outlines

    Color fill = Color::white();    ///< alpha 0: no fill
    Color outline = Color::clear(); ///< alpha 0: no outline
    int layer = 0;
    /// Blinks between its colours and a bright warning tone (a field of view that caught someone).
    bool flash = false;

    /// Boxes only: a drawing (assets/art/NAME.svg) over the box in place of the flat fill,
    /// which stays for when the drawing is missing. Empty: the flat fill.
    std::string art;
    /// Metres one piece of the art spans: tiled in squares of this side (0: the short side
    /// of the box, repeated along the long side).
    float artTile = 0.0f;
    /// Metres the box stands out of the ground: it gets a front face and a shadow (0: flat).
    float raised = 0.0f;
    /// Small drawings strewn over the box (flowers, stones), at the same places every frame.
    std::vector<std::string> details;
    /// A drawing tiled over the whole screen behind the level (the land beyond a ground),
    /// dimmed, with `backdropDetails` strewn over it outside the box.
    std::string backdrop;
    std::vector<std::string> backdropDetails;

    static Shape& circle(GameObject& object, float radius, Color fill, int layer = 0);
    static Shape& box(GameObject& object, Vec2 size, Color fill, int layer = 0);
    static Shape& sector(GameObject& object, float radius, float angleDegrees, Color fill, int layer = 0);
    static Shape& polyline(GameObject& object, std::vector<Vec3> points, Color color, float lineWidth,
                           int layer = 0);
};

} // namespace ghost
