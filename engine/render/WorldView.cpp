/*
 * Maps level positions to screen pixels and lists what is to be drawn, in order. A view with a
 * camera passes the conversions on to it; one without uses its own centre and scale.
 */
#include "engine/render/WorldView.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/camera/Camera.h"
#include "engine/render/Figure.h"
#include "engine/render/Shape.h"

namespace ghost {

WorldView WorldView::current(Vec2 screenSize) {
    if (const Camera* cam = Camera::main()) {
        WorldView v;
        // Held as a plain pointer, so the view must not outlive the camera.
        v.m_camera = cam;
        v.m_screen = screenSize;
        return v;
    }
    return topDown(screenSize);
}

WorldView WorldView::topDown(Vec2 screenSize, Vec3 centre, float metresAcrossShortSide) {
    WorldView v;
    v.m_screen = screenSize;
    v.m_centre = centre;
    // A 1080 x 1920 screen with 20 m across gives 54 pixels per metre; the floor of 0.01 keeps a
    // zero or negative width from breaking the division.
    v.m_scale = std::min(screenSize.x, screenSize.y) / std::max(0.01f, metresAcrossShortSide);
    return v;
}

Vec2 WorldView::toScreen(Vec3 world) const {
    if (m_camera != nullptr) return m_camera->worldToScreen(world);
    return {m_screen.x * 0.5f + (world.x - m_centre.x) * m_scale,
            m_screen.y * 0.5f - (world.z - m_centre.z) * m_scale};
}

float WorldView::pixelsPerMetre(Vec3 world) const {
    if (m_camera != nullptr) return m_camera->pixelsPerMetre(world);
    return m_scale;
}

float WorldView::screenAngle(Vec3 at, Vec3 direction) const {
    Vec2 a = toScreen(at);
    Vec2 b = toScreen(at + direction.normalized() * 0.5f);
    Vec2 d = b - a;
    // A direction along the line of sight, such as straight up in the top-down view, lands on the
    // same pixel and has no angle.
    if (d.length() < 1e-5f) return 0.0f;
    return std::atan2(d.y, d.x);
}

std::vector<WorldDrawable> collectWorldDrawables(const Engine& engine) {
    std::vector<WorldDrawable> out;
    for (GameObject* o : engine.allObjects()) {
        if (o->destroyPending() || !o->activeInHierarchy()) continue;
        for (const auto& c : o->components()) {
            if (!c->enabled()) continue;
            if (auto* s = dynamic_cast<const Shape*>(c.get()))
                out.push_back({s, nullptr, s->layer});
            else if (auto* l = dynamic_cast<const Figure*>(c.get()))
                out.push_back({nullptr, l, l->layer});
        }
    }
    // Stability keeps equal layers in the order collected above.
    std::stable_sort(out.begin(), out.end(),
                     [](const WorldDrawable& a, const WorldDrawable& b) { return a.layer < b.layer; });
    return out;
}

} // namespace ghost
