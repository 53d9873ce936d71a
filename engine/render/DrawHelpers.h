/*
 * Stateless helpers that blend colours, place points, draw small marks through the caller's canvas
 * and shape animation progress. Sizes and positions are in the canvas's pixels, angles in radians.
 */
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/Math.h"
#include "engine/render/Canvas.h"
#include "engine/render/Color.h"

/// Small helpers for drawing on a canvas: colour mixing, a few shapes, ease curves.
namespace ghost::draw {

constexpr float PI = 3.14159265358979f;

// Works in float because y - x may be negative. t is not limited, only the result: t = 2 from 100
// to 150 gives 200, and halfway from 0 to 255 truncates to 127.
inline Color mix(Color a, Color b, float t) {
    auto ch = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::clamp(
            static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t, 0.0f, 255.0f));
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

// With y down, a grows clockwise: a quarter turn lands below c.
inline Vec2 polar(Vec2 c, float r, float a) {
    return {c.x + std::cos(a) * r, c.y + std::sin(a) * r};
}

inline void cross(Canvas& p, Vec2 c, float s, float w, Color col) {
    p.line({c.x - s, c.y - s}, {c.x + s, c.y + s}, w, col);
    p.line({c.x - s, c.y + s}, {c.x + s, c.y - s}, w, col);
}

/// A four-pointed glint (a shine, a sparkle, a star).
inline void glint(Canvas& p, Vec2 c, float r, Color col) {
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
// Overshoots before settling: t = 0.5 gives about 1.09, and t = 1 exactly 1, so callers must
// accept values above 1.
inline float easeOutBack(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float C = 1.70158f;
    const float u = t - 1.0f;
    return 1.0f + (C + 1.0f) * u * u * u + C * u * u;
}

} // namespace ghost::draw
