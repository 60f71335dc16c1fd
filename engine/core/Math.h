#pragma once
// Math types of the engine's public interface. glm is header-only and portable to every target,
// so it is the one third-party type the public headers expose.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using IVec2 = glm::ivec2;
using IVec3 = glm::ivec3;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Linear RGBA colour, components nominally in [0, 1].
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    friend Color operator+(Color x, Color y) {
        return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
    }
    friend Color operator-(Color x, Color y) {
        return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
    }
    friend Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// Colour as four bytes.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Color32&, const Color32&) = default;
    [[nodiscard]] Color ToColor() const { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
};

[[nodiscard]] inline Color Lerp(Color a, Color b, float t) {
    return a + (b - a) * t;
}

// A half-line: `direction` is normalised by whoever builds it for queries.
struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};
    [[nodiscard]] Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The engine's axes: +x right, +y up, +z forward.
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

// Euler angles in degrees, applied z, then x, then y (yaw last).
[[nodiscard]] Quat QuatFromEulerDegrees(Vec3 degrees);
[[nodiscard]] Vec3 EulerDegreesFromQuat(Quat rotation);
// Rotation whose forward axis points along `forward` with its up axis towards `up`.
[[nodiscard]] Quat LookRotation(Vec3 forward, Vec3 up = kUp);
// `rotation` scaled to unit length; the identity when it has no length (zero, or not finite).
// One already of unit length to within float rounding is returned as it is, so normalising a
// normalised rotation again changes no bit (a rotation written to a file reads back the same).
[[nodiscard]] Quat NormalizedRotation(Quat rotation);
// Straight-line blend of two rotations along the shorter way, normalised: cheaper than a slerp,
// with uneven speed. t is clamped to [0, 1].
[[nodiscard]] Quat QuatLerp(Quat a, Quat b, float t);

// Hue, saturation and value, each in [0, 1] (hue 0 and 1 are red).
struct Hsv {
    float h = 0, s = 0, v = 0;
};
// Alpha is not part of it. A grey has hue 0 and saturation 0.
[[nodiscard]] Hsv RGBToHSV(Color color);
// Alpha 1; hue wraps (1.25 is 0.25), saturation and value are clamped to [0, 1].
[[nodiscard]] Color HSVToRGB(Hsv hsv);

}  // namespace engine
