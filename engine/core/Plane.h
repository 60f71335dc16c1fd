#pragma once
// An infinite plane: the points p with dot(normal, p) + distance == 0.
#include <span>

#include "engine/core/Bounds.h"
#include "engine/core/Math.h"

namespace engine {

struct Plane {
    Vec3 normal{0, 1, 0};  // unit length
    float distance = 0;    // signed distance of the origin along `normal`

    // The plane through `point` facing `normal` (normalised here; a zero normal stays zero).
    [[nodiscard]] static Plane FromPointNormal(Vec3 point, Vec3 normal) {
        const float length = glm::length(normal);
        const Vec3 n = length > 0 ? normal / length : Vec3{0, 0, 0};
        return {n, -glm::dot(n, point)};
    }
    // Positive on the side `normal` points to.
    [[nodiscard]] float GetDistanceToPoint(Vec3 point) const noexcept {
        return glm::dot(normal, point) + distance;
    }
    [[nodiscard]] bool GetSide(Vec3 point) const noexcept { return GetDistanceToPoint(point) > 0; }
    // Where `ray` meets the plane, as a distance along it. False when the ray is parallel to the
    // plane or the plane lies behind the ray's origin (`enter` is then 0 or the negative distance).
    bool Raycast(const Ray& ray, float& enter) const noexcept {
        const float facing = glm::dot(normal, ray.direction);
        const float along = -GetDistanceToPoint(ray.origin);
        if (facing == 0) {
            enter = 0;
            return false;
        }
        enter = along / facing;
        return enter > 0;
    }
};

// Whether the box lies at least partly on the inner (normal) side of every plane: the test of a
// camera's view planes against a renderer's world box. Conservative near frustum corners.
[[nodiscard]] inline bool BoundsInsidePlanes(std::span<const Plane> planes,
                                             const Bounds& bounds) noexcept {
    for (const Plane& plane : planes) {
        const float reach = glm::dot(glm::abs(plane.normal), bounds.extents);
        if (plane.GetDistanceToPoint(bounds.center) < -reach) return false;
    }
    return true;
}

}  // namespace engine
