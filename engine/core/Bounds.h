#pragma once
// Axis-aligned box by centre and extents (half sizes).
#include <algorithm>

#include "engine/core/Math.h"

namespace engine {

struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};

    [[nodiscard]] static Bounds FromMinMax(Vec3 min, Vec3 max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
    [[nodiscard]] Vec3 size() const noexcept { return extents * 2.f; }
    [[nodiscard]] Vec3 min() const noexcept { return center - extents; }
    [[nodiscard]] Vec3 max() const noexcept { return center + extents; }
    // Grows to include `point` / `other`.
    void Encapsulate(Vec3 point) {
        *this = FromMinMax(glm::min(min(), point), glm::max(max(), point));
    }
    void Encapsulate(const Bounds& other) {
        *this = FromMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
    }
    [[nodiscard]] bool Contains(Vec3 point) const noexcept {
        return glm::all(glm::lessThanEqual(min(), point)) &&
               glm::all(glm::lessThanEqual(point, max()));
    }
    [[nodiscard]] bool Intersects(const Bounds& other) const noexcept {
        return glm::all(glm::lessThanEqual(min(), other.max())) &&
               glm::all(glm::lessThanEqual(other.min(), max()));
    }
    friend bool operator==(const Bounds&, const Bounds&) = default;

    // Saved as {"center": [x, y, z], "size": [x, y, z]}, the way designers think of a box.
    template <class Visitor>
    void VisitFields(Visitor& visitor) {
        Vec3 boxSize = size();
        visitor("center", center);
        visitor("size", boxSize);
        extents = boxSize * 0.5f;
    }
};

}  // namespace engine
