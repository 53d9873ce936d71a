/*
 * Attaches ready-made shapes to game objects. Each factory goes through attach, which adds the
 * component and sets what the kinds share, then fills in its own kind's measures. The returned
 * reference is the component itself, so a caller can go on to set fields left at their defaults.
 */
#include "engine/render/Shape.h"

#include "engine/GameObject.h"

namespace ghost {

namespace {

Shape& attach(GameObject& object, ShapeKind kind, Color fill, int layer) {
    auto& s = object.addComponent<Shape>();
    s.kind = kind;
    s.fill = fill;
    s.layer = layer;
    return s;
}

} // namespace

Shape& Shape::circle(GameObject& object, float radius, Color fill, int layer) {
    auto& s = attach(object, ShapeKind::Circle, fill, layer);
    s.radius = radius;
    return s;
}

Shape& Shape::box(GameObject& object, Vec2 size, Color fill, int layer) {
    auto& s = attach(object, ShapeKind::Box, fill, layer);
    s.size = size;
    return s;
}

Shape& Shape::sector(GameObject& object, float radius, float angleDegrees, Color fill, int layer) {
    auto& s = attach(object, ShapeKind::Sector, fill, layer);
    s.radius = radius;
    s.angleDegrees = angleDegrees;
    return s;
}

Shape& Shape::polyline(GameObject& object, std::vector<Vec3> points, Color color, float lineWidth,
                       int layer) {
    // `closed` and `worldPoints` stay false: an open line relative to the object until the caller
    // changes them.
    auto& s = attach(object, ShapeKind::Polyline, color, layer);
    s.points = std::move(points);
    s.lineWidth = lineWidth;
    return s;
}

} // namespace ghost
