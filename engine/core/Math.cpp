#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Quat QuatFromEulerDegrees(Vec3 degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, kRight);
    const Quat qy = glm::angleAxis(r.y, kUp);
    const Quat qz = glm::angleAxis(r.z, kForward);
    return glm::normalize(qy * qx * qz);
}

Vec3 EulerDegreesFromQuat(Quat q) {
    // Inverse of qy * qx * qz: read x from the rotated forward axis, then y and z.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m = Ry * Rx * Rz; element m[col][row].
    const float sx = glm::clamp(-m[2][1], -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold z into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    Vec3 degrees = glm::degrees(Vec3{x, y, z});
    for (int i = 0; i < 3; ++i) {
        degrees[i] = std::fmod(degrees[i] + 360.f, 360.f);
        if (degrees[i] >= 359.9995f) degrees[i] = 0;
    }
    return degrees;
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const float length = glm::length(forward);
    if (length < 1e-6f) return Quat{1, 0, 0, 0};
    const Vec3 f = forward / length;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Up parallel to forward: pick any perpendicular right axis.
        r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kRight, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quat NormalizedRotation(Quat q) {
    // In double, so squares of large components do not overflow and the result is the float
    // nearest the true unit rotation. Rounding such a rotation to floats moves its squared length
    // by at most 2 * 2^-24 from 1, well inside the slack, which makes this idempotent.
    constexpr double kUnitSlack = 1e-6;
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double lengthSquared = x * x + y * y + z * z + w * w;
    if (std::abs(lengthSquared - 1.0) <= kUnitSlack) return q;
    if (!(lengthSquared > 0.0) || !std::isfinite(lengthSquared)) return Quat(1, 0, 0, 0);
    const double length = std::sqrt(lengthSquared);
    return Quat(static_cast<float>(w / length), static_cast<float>(x / length),
                static_cast<float>(y / length), static_cast<float>(z / length));
}

Quat QuatLerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    if (glm::dot(a, b) < 0) b = -b;
    const Quat blended = a * (1 - t) + b * t;
    const float length = glm::length(blended);
    return length > 0 ? blended / length : Quat(1, 0, 0, 0);
}

Hsv RGBToHSV(Color color) {
    const float max = std::max({color.r, color.g, color.b});
    const float min = std::min({color.r, color.g, color.b});
    const float range = max - min;
    Hsv hsv{0, max > 0 ? range / max : 0, max};
    if (range <= 0) return hsv;
    float sector;
    if (max == color.r) {
        sector = (color.g - color.b) / range;
    } else if (max == color.g) {
        sector = 2 + (color.b - color.r) / range;
    } else {
        sector = 4 + (color.r - color.g) / range;
    }
    hsv.h = sector / 6;
    if (hsv.h < 0) hsv.h += 1;
    return hsv;
}

Color HSVToRGB(Hsv hsv) {
    const float hue = std::isfinite(hsv.h) ? hsv.h : 0.f;
    const float h = (hue - std::floor(hue)) * 6;
    const float s = std::clamp(hsv.s, 0.f, 1.f), v = std::clamp(hsv.v, 0.f, 1.f);
    const int sector = std::min(static_cast<int>(h), 5);
    const float f = h - static_cast<float>(sector);
    const float p = v * (1 - s), q = v * (1 - s * f), r = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, r, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, r, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {r, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

}  // namespace engine
