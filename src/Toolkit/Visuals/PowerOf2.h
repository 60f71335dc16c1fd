#pragma once
// Powers of two for number labels: the short form of large numbers with a unit suffix (4096 is
// written 4k), a colour per exponent from a fixed table of ten, and the table of the powers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "src/Toolkit/Core/CharSpriteBundle.h"

namespace Olvarn {

class PowerOf2 {
public:
    // By group of three digits: "", "k", "M", "G", "T", "P", "E".
    static constexpr const std::array<std::string_view, 7>& suffix = kNumberSuffixes;
    // Index 0 is (255, 232, 18) / 255, ... (alpha 1).
    static const std::array<engine::Color, 10> colors;

    // Up to 2048 (or with fewer than four digits) the number in full; else its first
    // ((digits - 1) mod 3) + 1 digits, cut and never rounded, and the suffix of its group of
    // thousands: 4096 is "4k", 999999 "999k", 2^64 - 1 "18E".
    [[nodiscard]] static std::string ToPowerOf2Str(std::uint64_t num);
    // colors[(exponent + 9) mod 10]: exponent 1 is the first colour, 10 the last, 11 the first
    // again. IndexOutOfRangeError below -9.
    [[nodiscard]] static engine::Color GetColor(int exponent);
    // GetColor's hue and saturation at full value, alpha 1.
    [[nodiscard]] static engine::Color GetEmmisionColor(int exponent);
    // Entry 0 is 0, entry i is 2^i for 1 <= i <= 63, entry 64 is 2^64 - 1 (the largest value).
    [[nodiscard]] static const std::array<std::uint64_t, 65>& pow2s() noexcept;
};

}  // namespace Olvarn
