#include "engine/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/render/Look.h"
#include "engine/render/Shape.h"
#include "engine/render/WorldView.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/TextRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace ghost::sdl {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr Color FLASH_COLOR = Color::hex(0xFF2D2D, 150);

/// World point of a local ground-plane offset (x, z) of the object.
Vec3 local(const GameObject& o, float x, float z) {
    return o.transform().localToWorld().transformPoint({x, 0.0f, z});
}

bool flashOn(double time) {
    return std::fmod(time * 6.0, 1.0) < 0.5;
}

Color lighten(Color c, float t) {
    auto ch = [t](uint8_t v) { return static_cast<uint8_t>(v + (255 - v) * t); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

Color darken(Color c, float t) {
    auto ch = [t](uint8_t v) { return static_cast<uint8_t>(static_cast<float>(v) * (1.0f - t)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

bool hasRectAncestor(const GameObject& o) {
    for (GameObject* p = o.parent(); p != nullptr; p = p->parent())
        if (p->getComponent<UiRect>() != nullptr) return true;
    return false;
}

} // namespace

SceneRenderer::SceneRenderer(Painter& painter, TextRenderer& text) : m_painter(painter), m_text(text) {}

void SceneRenderer::render(const Engine& engine, Vec2 screenSize) {
    const double time = engine.time().time;
    m_painter.clear(background);
    WorldView view = WorldView::current(screenSize);
    for (const auto& d : collectWorldDrawables(engine)) {
        if (d.shape != nullptr)
            drawShape(*d.shape, view, time);
        else
            drawLook(*d.look, view, time);
    }
    drawWorldLabels(engine, view);
    drawUi(engine, screenSize, time);
}

void SceneRenderer::drawShape(const Shape& s, const WorldView& view, double time) {
    const GameObject& o = s.gameObject();
    Color fill = s.fill, outline = s.outline;
    if (s.flash && flashOn(time)) {
        fill = FLASH_COLOR.withAlpha(std::max<uint8_t>(fill.a, 120));
        if (outline.visible()) outline = FLASH_COLOR.withAlpha(230);
    }
    const Vec3 centre = o.transform().position();
    const float ppm = view.pixelsPerMetre(centre);
    const float outlinePx = std::max(1.0f, s.lineWidth * ppm);
    std::vector<Vec2> pts;
    switch (s.kind) {
    case ShapeKind::Circle: {
        int seg = segmentsFor(s.radius * ppm);
        for (int i = 0; i < seg; ++i) {
            float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(seg);
            pts.push_back(view.toScreen(local(o, std::cos(a) * s.radius, std::sin(a) * s.radius)));
        }
        m_painter.fillConvex(pts, fill);
        if (outline.visible()) m_painter.polyline(pts, outlinePx, outline, true);
        break;
    }
    case ShapeKind::Box: {
        float hx = s.size.x * 0.5f, hz = s.size.y * 0.5f;
        pts = {view.toScreen(local(o, -hx, -hz)), view.toScreen(local(o, hx, -hz)),
               view.toScreen(local(o, hx, hz)), view.toScreen(local(o, -hx, hz))};
        m_painter.fillConvex(pts, fill);
        if (outline.visible()) m_painter.polyline(pts, outlinePx, outline, true);
        break;
    }
    case ShapeKind::Sector: {
        float half = std::clamp(s.angleDegrees, 0.0f, 360.0f) * 0.5f * DEG_TO_RAD;
        int seg =
            std::max(4, static_cast<int>(static_cast<float>(segmentsFor(s.radius * ppm)) * half / PI) + 2);
        Vec2 c = view.toScreen(centre);
        for (int i = 0; i <= seg; ++i) {
            float a = -half + 2.0f * half * static_cast<float>(i) / static_cast<float>(seg);
            // Local +z is the facing; the arc spreads to both sides of it.
            pts.push_back(view.toScreen(local(o, std::sin(a) * s.radius, std::cos(a) * s.radius)));
        }
        Color edge = fill.withAlpha(static_cast<uint8_t>(fill.a * 0.55f));
        m_painter.fillFan(c, pts, fill, edge, half >= PI - 1e-3f);
        if (outline.visible()) {
            std::vector<Vec2> rim = pts;
            if (half < PI - 1e-3f) {
                rim.insert(rim.begin(), c);
                m_painter.polyline(rim, outlinePx, outline, true);
            } else {
                m_painter.polyline(rim, outlinePx, outline, true);
            }
        }
        break;
    }
    case ShapeKind::Polyline: {
        for (const auto& p : s.points)
            pts.push_back(view.toScreen(s.worldPoints ? p : o.transform().localToWorld().transformPoint(p)));
        float w = std::max(1.0f, s.lineWidth * ppm);
        if (s.closed && fill.visible() && outline.visible()) {
            m_painter.fillConvex(pts, fill);
            m_painter.polyline(pts, w, outline, true);
        } else {
            m_painter.polyline(pts, w, fill, s.closed);
        }
        break;
    }
    }
}

void SceneRenderer::drawLook(const Look& l, const WorldView& view, double time) {
    const GameObject& o = l.gameObject();
    const Transform& t = o.transform();
    Vec3 p = t.position();
    LookDraw d;
    d.lookId = l.lookId;
    d.pose = l.pose;
    d.tint = l.tint;
    d.bodyColor = l.bodyColor;
    d.opacity = std::clamp(l.opacity, 0.0f, 1.0f);
    d.centre = view.toScreen(p);
    d.diameter = l.size * std::abs(t.lossyScale().x) * view.pixelsPerMetre(p);
    d.facing = view.screenAngle(p, t.forward());
    d.upright = l.upright;
    d.turn = t.eulerAngles().y * DEG_TO_RAD;
    d.time = time;
    m_looks.draw(m_painter, d);
}

void SceneRenderer::drawWorldLabels(const Engine& engine, const WorldView& view) {
    float px = 22.0f * UiRect::scaleFor(view.screenSize());
    for (GameObject* o : engine.allObjects()) {
        if (!o->activeInHierarchy() || o->getComponent<UiRect>() != nullptr || hasRectAncestor(*o)) continue;
        auto* label = o->getComponent<TextLabel>();
        if (label == nullptr || !label->enabled() || label->text().empty()) continue;
        Vec2 at = view.toScreen(o->transform().position());
        m_text.drawCentered(m_painter, label->text(), {at.x + 1.5f, at.y + 1.5f}, px,
                            Color::black().withAlpha(160));
        m_text.drawCentered(m_painter, label->text(), at, px, Color::white());
    }
}

void SceneRenderer::drawUi(const Engine& engine, Vec2 screenSize, double time) {
    for (UiRect* r : UiSystem::drawOrder(engine)) {
        if (!r->gameObject().activeInHierarchy()) continue;
        drawRect(*r, screenSize, time);
    }
}

void SceneRenderer::drawRect(const UiRect& r, Vec2 screen, double time) {
    const float s = UiRect::scaleFor(screen);
    const ScreenRect box = r.screenRect(screen);
    const GameObject& o = r.gameObject();
    const auto* button = o.getComponent<Button>();
    Color fill = r.fill;
    if (button != nullptr) {
        if (!button->interactable())
            fill = darken(fill, 0.35f).withAlpha(static_cast<uint8_t>(fill.a * 0.7f));
        else if (m_pointerHeld && box.contains(m_pointer))
            fill = lighten(fill, 0.25f);
    }
    const float radius = r.cornerRadius * s;
    if (button != nullptr && fill.visible())
        m_painter.fillRoundedRect({box.x, box.y + 4.0f * s, box.w, box.h}, radius,
                                  Color::black().withAlpha(70));
    m_painter.fillRoundedRect(box, radius, fill);
    if (r.border.visible()) m_painter.strokeRoundedRect(box, radius, r.borderWidth * s, r.border);

    // An icon shares its rect with a caption (its own label or a child's) by moving left.
    auto captioned = [](const GameObject& g) {
        const auto* label = g.getComponent<TextLabel>();
        return label != nullptr && label->enabled() && !label->text().empty();
    };
    bool hasText = captioned(o);
    for (const GameObject* child : o.children())
        hasText = hasText || (child->activeSelf() && captioned(*child));
    if (!r.lookId.empty()) {
        float d = std::min(box.w, box.h) * 0.8f;
        Vec2 c = hasText ? Vec2{box.x + box.h * 0.5f, box.y + box.h * 0.5f} : box.center();
        LookDraw look;
        look.lookId = r.lookId;
        look.centre = c;
        look.diameter = d;
        look.upright = true;
        look.time = time;
        look.bodyColor = r.textColor;
        m_looks.draw(m_painter, look);
    }
    drawLabels(o, r, screen, true);
}

void SceneRenderer::drawLabels(const GameObject& object, const UiRect& rect, Vec2 screen, bool self) {
    if (!self && (!object.activeSelf() || object.getComponent<UiRect>() != nullptr)) return;
    if (auto* label = object.getComponent<TextLabel>();
        label != nullptr && label->enabled() && !label->text().empty()) {
        ScreenRect box = rect.screenRect(screen);
        float pad = std::min(box.w, box.h) * 0.08f;
        ScreenRect inner{box.x + pad, box.y + pad * 0.5f, box.w - 2.0f * pad, box.h - pad};
        if (!rect.lookId.empty()) {
            inner.x += box.h * 0.85f;
            inner.w -= box.h * 0.85f;
        }
        m_text.draw(m_painter, label->text(), inner, rect.fontPixels(screen), rect.textColor, rect.align);
    }
    for (GameObject* child : object.children())
        drawLabels(*child, rect, screen, false);
}

} // namespace ghost::sdl
