#include "engine/render/Shape.h"

#include "engine/GameObject.h"

namespace ghost {

Shape& Shape::circle(GameObject& object, float radius, Color fill, int layer) {
    auto& s = object.addComponent<Shape>();
    s.kind = ShapeKind::Circle;
    s.radius = radius;
    s.fill = fill;
    s.layer = layer;
    return s;
}

Shape& Shape::box(GameObject& object, Vec2 size, Color fill, int layer) {
    auto& s = object.addComponent<Shape>();
    s.kind = ShapeKind::Box;
    s.size = size;
    s.fill = fill;
    s.layer = layer;
    return s;
}

Shape& Shape::sector(GameObject& object, float radius, float angleDegrees, Color fill, int layer) {
    auto& s = object.addComponent<Shape>();
    s.kind = ShapeKind::Sector;
    s.radius = radius;
    s.angleDegrees = angleDegrees;
    s.fill = fill;
    s.layer = layer;
    return s;
}

Shape& Shape::polyline(GameObject& object, std::vector<Vec3> points, Color color, float lineWidth,
                       int layer) {
    auto& s = object.addComponent<Shape>();
    s.kind = ShapeKind::Polyline;
    s.points = std::move(points);
    s.fill = color;
    s.lineWidth = lineWidth;
    s.layer = layer;
    return s;
}

} // namespace ghost
