#pragma once
// Axis-aligned box of integer cells: a minimum corner and a size; its maximum corner is
// minimum + size.
#include "engine/core/Math.h"

namespace Olvarn {

struct BoundsInt {
    engine::IVec3 position{0, 0, 0};  // the minimum corner
    engine::IVec3 size{0, 0, 0};

    [[nodiscard]] engine::IVec3 min() const noexcept { return position; }
    [[nodiscard]] engine::IVec3 max() const noexcept { return position + size; }
    friend bool operator==(const BoundsInt&, const BoundsInt&) = default;
};

}  // namespace Olvarn
