#pragma once
// The one shared random generator of the program. Seedable, so a run can be repeated.
#include <cstdint>

namespace engine {

class Random {
public:
    static void Seed(std::uint64_t seed) noexcept;
    // Uniform float in [min, max], both ends possible.
    [[nodiscard]] static float Range(float min, float max) noexcept;
    // Uniform int in [min, max); min when max <= min.
    [[nodiscard]] static int Range(int min, int max) noexcept;
    // Uniform float in [0, 1].
    [[nodiscard]] static float Value() noexcept { return Range(0.f, 1.f); }
    [[nodiscard]] static std::uint32_t NextUInt() noexcept;
};

}  // namespace engine
