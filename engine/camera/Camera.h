#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/Ray.h"

namespace ghost {

enum class Projection { Perspective, Orthographic };

/// A view of the scene from its object's transform: it looks along the object's local +z,
/// with local +y up on the screen and local +x to the right. A level camera is usually
/// placed above the level and tilted down (Euler x = 90 looks straight down, world +z up
/// on the screen). The screen size comes from the engine's Input. Main thread only.
class Camera : public Component {
public:
    /// The camera the world is seen through: the first active, enabled camera of
    /// Engine::current() tagged "MainCamera", else the first active, enabled one; null when
    /// there is none.
    static Camera* main();

    Projection projection() const { return m_projection; }
    void setProjection(Projection projection) { m_projection = projection; }
    /// Vertical field of view in degrees (perspective), clamped to 1..179.
    float fieldOfView() const { return m_fieldOfView; }
    void setFieldOfView(float degrees);
    /// Half the visible height in metres (orthographic), at least 0.01.
    float orthographicSize() const { return m_orthographicSize; }
    void setOrthographicSize(float halfHeight);

    /// Screen size in pixels (from Input) and its width / height.
    Vec2 screenSize() const;
    float aspect() const;

    /// The ray from the camera through a pixel (origin top-left); direction of unit length.
    Ray screenPointToRay(Vec2 pixel) const;
    /// Pixel position of a world point (origin top-left). Points behind a perspective
    /// camera give a position far off screen.
    Vec2 worldToScreen(Vec3 world) const;
    /// Distance of a world point in front of the camera along its view axis, metres.
    float depthOf(Vec3 world) const;
    /// How many pixels one metre spans at a world point, across the view (for drawing radii).
    float pixelsPerMetre(Vec3 world) const;

    /// World basis of the view: forward (into the screen), right and up, all unit length.
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;

private:
    Projection m_projection = Projection::Perspective;
    float m_fieldOfView = 60.0f;
    float m_orthographicSize = 10.0f;
};

} // namespace ghost
