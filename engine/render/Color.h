#pragma once

#include <cstdint>

namespace ghost {

/// An 8-bit RGBA colour; alpha 0 is fully transparent, 255 opaque.
struct Color {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    /// From 0xRRGGBB.
    static constexpr Color hex(uint32_t rgb, uint8_t alpha = 255) {
        return {static_cast<uint8_t>((rgb >> 16) & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
                static_cast<uint8_t>(rgb & 0xFF), alpha};
    }
    constexpr Color withAlpha(uint8_t alpha) const { return {r, g, b, alpha}; }
    /// Each channel multiplied by other's (alpha too), as a tint does.
    constexpr Color modulate(Color o) const {
        return {static_cast<uint8_t>(r * o.r / 255), static_cast<uint8_t>(g * o.g / 255),
                static_cast<uint8_t>(b * o.b / 255), static_cast<uint8_t>(a * o.a / 255)};
    }
    constexpr bool visible() const { return a != 0; }
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color white() { return {255, 255, 255, 255}; }
    static constexpr Color black() { return {0, 0, 0, 255}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

} // namespace ghost
