/*
 * Resolves a figure component into screen values for drawing, and picks the drawing set by id in
 * the order of registration.
 */
#include "engine/render/FigureSet.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/render/Figure.h"
#include "engine/render/WorldView.h"

namespace ghost {

Color FigureDraw::paint(Color c) const {
    // Tint alpha is forced to 255 so that only opacity fades: alpha 200 at opacity 0.5 becomes
    // 100.
    Color t = c.modulate(tint.withAlpha(255));
    t.a = static_cast<uint8_t>(std::clamp(static_cast<float>(t.a) * opacity, 0.0f, 255.0f));
    return t;
}

FigureDraw FigureDraw::of(const Figure& l, const WorldView& view, double time) {
    const Transform& t = l.gameObject().transform();
    const Vec3 p = t.position();
    FigureDraw d;
    d.id = l.figureId;
    d.pose = l.pose;
    d.tint = l.tint;
    d.bodyColor = l.bodyColor;
    d.opacity = std::clamp(l.opacity, 0.0f, 1.0f);
    d.centre = view.toScreen(p);
    // The absolute value keeps the diameter positive for a mirrored object.
    d.diameter = l.size * std::abs(t.lossyScale().x) * view.pixelsPerMetre(p);
    d.facing = view.screenAngle(p, t.forward());
    d.upright = l.upright;
    d.turn = t.eulerAngles().y * DEG_TO_RAD;
    d.time = time;
    return d;
}

void FigureSets::add(std::shared_ptr<FigureSet> set) {
    // Null sets are dropped here because find dereferences every entry unchecked.
    if (set) m_sets.push_back(std::move(set));
}

FigureSet* FigureSets::find(const std::string& id) const {
    for (const auto& s : m_sets)
        if (s->draws(id)) return s.get();
    return nullptr;
}

} // namespace ghost
