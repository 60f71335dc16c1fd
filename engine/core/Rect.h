#pragma once
// Axis-aligned 2D rectangle by its minimum corner and size (UI layout, screen regions, sprites).
#include "engine/core/Math.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    [[nodiscard]] static Rect FromMinMax(Vec2 min, Vec2 max) {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }
    [[nodiscard]] Vec2 min() const noexcept { return {x, y}; }
    [[nodiscard]] Vec2 max() const noexcept { return {x + width, y + height}; }
    [[nodiscard]] Vec2 center() const noexcept { return {x + width * 0.5f, y + height * 0.5f}; }
    [[nodiscard]] Vec2 size() const noexcept { return {width, height}; }
    // Inclusive of the minimum edges, exclusive of the maximum ones.
    [[nodiscard]] bool Contains(Vec2 point) const noexcept {
        return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace engine
