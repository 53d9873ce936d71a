#pragma once

#include <vector>

#include "engine/Math.h"

namespace ghost {

class Camera;
class Engine;
class Figure;
class Shape;

/// How the level maps to the screen: through the main camera, or, when the scene has none,
/// straight down on the x-z plane with 20 m of the level across the screen's short side,
/// world +z up. Cheap to make; make one per drawn frame.
class WorldView {
public:
    /// The view of Camera::main() for a screen of this size.
    static WorldView current(Vec2 screenSize);
    /// The top-down view without a camera (tests, scenes without a level).
    static WorldView topDown(Vec2 screenSize, Vec3 centre = {}, float metresAcrossShortSide = 20.0f);

    Vec2 toScreen(Vec3 world) const;
    /// Pixels that one metre spans at a world point.
    float pixelsPerMetre(Vec3 world) const;
    /// Screen angle (radians, clockwise from +x, y down) of a world direction seen at a point.
    float screenAngle(Vec3 at, Vec3 direction) const;
    Vec2 screenSize() const { return m_screen; }
    bool hasCamera() const { return m_camera != nullptr; }

private:
    const Camera* m_camera = nullptr;
    Vec2 m_screen;
    Vec3 m_centre;
    float m_scale = 1.0f;
};

/// Something drawn in the level: a shape or a figure, with its place in the drawing order.
struct WorldDrawable {
    const Shape* shape = nullptr;
    const Figure* figure = nullptr;
    int layer = 0;
};

/// The shapes and figures of active objects, sorted by layer, then scene order (stable).
std::vector<WorldDrawable> collectWorldDrawables(const Engine& engine);

} // namespace ghost
