/*
 * Supplies small value types for positions, directions and transforms, with most vector arithmetic
 * inline and usable at compile time. The binary operators return new values, while the compound
 * assignments change the left side and return it. Mat4 only declares its operations here.
 */
#pragma once

#include <cmath>

namespace ghost {

/// Two floats: screen positions in pixels, or planar directions.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Compares components exactly, with no tolerance; a NaN component makes a vector unequal even
    // to itself.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

/// World-space vector in metres; y is up, the level lies in the x-z plane.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Dividing by the length needs it above zero, so a zero vector, or one whose length is NaN,
    // comes back as zero. (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    Vec3 normalized() const {
        float len = length();
        return len > 0.0f ? Vec3{x / len, y / len, z / len} : Vec3{};
    }
    static constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Argument order matters: x cross y gives +z, y cross x gives -z.
    static constexpr Vec3 cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
    static constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static constexpr Vec3 one() { return {1.0f, 1.0f, 1.0f}; }
};

// t is not clamped, so values outside 0 to 1 extrapolate: lerp(2, 6, 1.5) gives 8.
constexpr float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
constexpr float DEG_TO_RAD = 0.017453292519943295f;
constexpr float RAD_TO_DEG = 57.29577951308232f;

/// Column-major 4x4 matrix for transforms (translation * rotation Y-X-Z * scale).
struct Mat4 {
    // Starts as the identity; row r of column c is m[c * 4 + r].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 trs(Vec3 translation, Vec3 eulerDegrees, Vec3 scale);
    Mat4 operator*(const Mat4& o) const;
    Vec3 transformPoint(Vec3 p) const;
    Vec3 transformVector(Vec3 v) const;
    Mat4 inverse() const;
};

} // namespace ghost
