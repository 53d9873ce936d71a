#pragma once

#include <algorithm>
#include <cmath>

#include "engine/Math.h"
#include "engine/render/Color.h"
#include "engine/sdl/LookPainter.h"
#include "engine/sdl/Painter.h"

/// Small helpers the look drawings share; internal to engine/sdl.
namespace ghost::sdl::parts {

constexpr float PI = 3.14159265358979f;

inline Color mix(Color a, Color b, float t) {
    auto ch = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::clamp(
            static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t, 0.0f, 255.0f));
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

/// A look's colour through its tint (rgb) and opacity.
inline Color paint(const LookDraw& l, Color c) {
    Color t = c.modulate(l.tint.withAlpha(255));
    t.a = static_cast<uint8_t>(std::clamp(static_cast<float>(t.a) * l.opacity, 0.0f, 255.0f));
    return t;
}

inline Vec2 polar(Vec2 c, float r, float a) {
    return {c.x + std::cos(a) * r, c.y + std::sin(a) * r};
}

inline void shadow(Painter& p, const LookDraw& l, Vec2 at, float rx) {
    p.fillEllipse(at, rx, rx * 0.3f, paint(l, Color::black().withAlpha(55)));
}

inline void cross(Painter& p, Vec2 c, float s, float w, Color col) {
    p.line({c.x - s, c.y - s}, {c.x + s, c.y + s}, w, col);
    p.line({c.x - s, c.y + s}, {c.x + s, c.y - s}, w, col);
}

/// A four-pointed glint (a coin's shine, a sparkle).
inline void glint(Painter& p, Vec2 c, float r, Color col) {
    const float w = r * 0.22f;
    p.fillConvex({{c.x, c.y - r},
                  {c.x + w, c.y - w},
                  {c.x + r, c.y},
                  {c.x + w, c.y + w},
                  {c.x, c.y + r},
                  {c.x - w, c.y + w},
                  {c.x - r, c.y},
                  {c.x - w, c.y - w}},
                 col);
}

/// Ease curves over t in 0..1.
inline float easeOutCubic(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
}
inline float easeOutBack(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float C = 1.70158f;
    const float u = t - 1.0f;
    return 1.0f + (C + 1.0f) * u * u * u + C * u * u;
}

/// Width share of an upright figure turned by turn radians about its vertical axis: it
/// narrows only a little, so a turning figure reads as a body turning round (with its sway,
/// uprightSway), never as a card seen edge-on.
inline float uprightTurnWidth(float turn) {
    return 0.8f + 0.2f * std::abs(std::cos(turn));
}

/// Degrees an upright figure leans towards the side it is turning to.
inline float uprightSway(float turn) {
    return std::sin(turn) * 7.0f;
}

} // namespace ghost::sdl::parts
