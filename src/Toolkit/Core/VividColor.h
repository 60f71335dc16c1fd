#pragma once
// The toolkit's fixed palette of ten vivid colours, made from bytes.
#include <array>
#include <cstdint>

#include "engine/core/Math.h"

namespace Olvarn {

class VividColor {
public:
    static constexpr int kCount = 10;

    // In palette order: blue, green, red, yellow, pink, lightGreen, navy, orange, purple,
    // lightBlue.
    [[nodiscard]] static const std::array<engine::Color, kCount>& colors() noexcept;
    // The colour at (index + 10) mod 10, the remainder taking the sign of the dividend: indices
    // from -10 up map into the palette (-1 is lightBlue); lower ones throw IndexOutOfRangeError.
    [[nodiscard]] static engine::Color GetVividColor(int index);

    [[nodiscard]] static constexpr engine::Color red() noexcept { return C(255, 0, 64); }
    [[nodiscard]] static constexpr engine::Color green() noexcept { return C(64, 192, 128); }
    [[nodiscard]] static constexpr engine::Color blue() noexcept { return C(64, 128, 255); }
    [[nodiscard]] static constexpr engine::Color yellow() noexcept { return C(255, 192, 32); }
    [[nodiscard]] static constexpr engine::Color pink() noexcept { return C(255, 0, 160); }
    [[nodiscard]] static constexpr engine::Color orange() noexcept { return C(255, 128, 32); }
    [[nodiscard]] static constexpr engine::Color lightGreen() noexcept { return C(128, 255, 128); }
    [[nodiscard]] static constexpr engine::Color lightBlue() noexcept { return C(128, 224, 255); }
    [[nodiscard]] static constexpr engine::Color purple() noexcept { return C(128, 64, 255); }
    [[nodiscard]] static constexpr engine::Color navy() noexcept { return C(64, 32, 160); }

private:
    static constexpr engine::Color C(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
        return {static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f,
                static_cast<float>(b) / 255.f, 1.f};
    }
};

}  // namespace Olvarn
