/*
 * Picks the active camera and converts between screen pixels and world space. Both directions go
 * through view coordinates running from -1 to 1 across the screen, built on the forward, right and
 * up axes of the object's transform, so screenPointToRay and worldToScreen must keep the same
 * conventions.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"

namespace ghost {

namespace {

bool usable(const Camera& c) {
    return c.enabled() && c.gameObject().activeInHierarchy() && !c.gameObject().destroyPending();
}

} // namespace

Camera* Camera::main() {
    Engine* engine = Engine::currentOrNull();
    if (!engine) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : engine->findComponents<Camera>()) {
        if (!usable(*c)) continue;
        if (c->gameObject().compareTag("MainCamera")) return c;
        // Remembered as the fallback while the search goes on for a tagged camera.
        if (!first) first = c;
    }
    return first;
}

void Camera::setFieldOfView(float degrees) {
    m_fieldOfView = std::isfinite(degrees) ? std::clamp(degrees, 1.0f, 179.0f) : 60.0f;
}

void Camera::setOrthographicSize(float halfHeight) {
    m_orthographicSize = std::isfinite(halfHeight) ? std::max(halfHeight, 0.01f) : 10.0f;
}

Vec2 Camera::screenSize() const {
    return Input::of(engine()).screenSize();
}

float Camera::aspect() const {
    Vec2 s = screenSize();
    return s.x / s.y;
}

Vec3 Camera::forward() const {
    // Normalised so that scale in the matrix does not distort depths and angles computed from the
    // axes.
    return transform().localToWorld().transformVector({0.0f, 0.0f, 1.0f}).normalized();
}
Vec3 Camera::right() const {
    return transform().localToWorld().transformVector({1.0f, 0.0f, 0.0f}).normalized();
}
Vec3 Camera::up() const {
    return transform().localToWorld().transformVector({0.0f, 1.0f, 0.0f}).normalized();
}

Ray Camera::screenPointToRay(Vec2 pixel) const {
    Vec2 size = screenSize();
    float nx = 2.0f * pixel.x / size.x - 1.0f;
    // Flipped because pixel y grows downwards: on an 800 x 600 screen, pixel (400, 300) gives (0,
    // 0) and pixel (800, 0) gives (1, 1).
    float ny = 1.0f - 2.0f * pixel.y / size.y;
    Vec3 origin = transform().position();
    Vec3 f = forward(), r = right(), u = up();
    if (m_projection == Projection::Orthographic) {
        float halfH = m_orthographicSize;
        // Orthographic rays are parallel: the pixel shifts the origin and the direction stays the
        // same.
        return {origin + r * (nx * halfH * aspect()) + u * (ny * halfH), f};
    }
    float tanHalf = std::tan(m_fieldOfView * 0.5f * DEG_TO_RAD);
    Vec3 dir = f + r * (nx * tanHalf * aspect()) + u * (ny * tanHalf);
    return {origin, dir.normalized()};
}

float Camera::depthOf(Vec3 world) const {
    return Vec3::dot(world - transform().position(), forward());
}

Vec2 Camera::worldToScreen(Vec3 world) const {
    Vec2 size = screenSize();
    Vec3 d = world - transform().position();
    float x = Vec3::dot(d, right());
    float y = Vec3::dot(d, up());
    float nx = 0.0f, ny = 0.0f;
    if (m_projection == Projection::Orthographic) {
        nx = x / (m_orthographicSize * aspect());
        ny = y / m_orthographicSize;
    } else {
        float z = Vec3::dot(d, forward());
        // At or behind the camera plane the division by z would blow up or mirror the point onto
        // the screen, so a far-off position is returned instead.
        if (z <= 1e-6f) return {-1e6f, -1e6f};
        float tanHalf = std::tan(m_fieldOfView * 0.5f * DEG_TO_RAD);
        nx = x / (z * tanHalf * aspect());
        ny = y / (z * tanHalf);
    }
    return {(nx + 1.0f) * 0.5f * size.x, (1.0f - ny) * 0.5f * size.y};
}

float Camera::pixelsPerMetre(Vec3 world) const {
    float height = screenSize().y;
    if (m_projection == Projection::Orthographic) return height / (2.0f * m_orthographicSize);
    float z = std::max(depthOf(world), 1e-3f);
    // The view is 2 * z * tan(half angle) metres high at depth z: with 600 pixels, 90 degrees and
    // z = 10 that is 20 m, or 30 pixels per metre.
    return height / (2.0f * z * std::tan(m_fieldOfView * 0.5f * DEG_TO_RAD));
}

} // namespace ghost
