/*
 * Supplies the text, colours and values that number labels need, as static functions over fixed
 * tables. The emission colour builds on GetColor and so shares its range check.
 */
#include "src/Toolkit/Visuals/PowerOf2.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace Olvarn {
namespace {

constexpr engine::Color Bytes(int r, int g, int b) {
    return {static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f,
            static_cast<float>(b) / 255.f, 1.f};
}

}  // namespace

const std::array<engine::Color, 10> PowerOf2::colors{
    Bytes(255, 232, 18), Bytes(15, 184, 217), Bytes(159, 202, 0), Bytes(200, 14, 104),
    Bytes(38, 96, 172),  Bytes(234, 84, 25),  Bytes(0, 132, 66),  Bytes(240, 138, 55),
    Bytes(0, 145, 248),  Bytes(103, 0, 204)};

std::string PowerOf2::ToPowerOf2Str(std::uint64_t num) {
    std::string digits = std::to_string(num);
    const std::size_t length = digits.size();
    // The second test keeps four-digit values up to 2048 whole, while 2049 already becomes "2k".
    if (length < 4 || num < 2049) return digits;
    // 65536 has 5 digits, so 4 % 3 + 1 = 2 of them stay and 4 / 3 = 1 picks "k". The longest input
    // has 20 digits and reaches index 6, the last suffix.
    digits.resize((length - 1) % 3 + 1);
    return digits + std::string(suffix[(length - 1) / 3]);
}

engine::Color PowerOf2::GetColor(int exponent) {
    // Adding 9 instead of subtracting 1 keeps exponent 0 valid: it gives index 9, the last colour.
    const int index = (exponent + 9) % 10;  // truncating, so below -9 it is negative
    if (index < 0) {
        throw engine::IndexOutOfRangeError(
            engine::Str("PowerOf2::GetColor: exponent ", exponent, " is below -9"));
    }
    return colors[static_cast<std::size_t>(index)];
}

engine::Color PowerOf2::GetEmmisionColor(int exponent) {
    engine::Hsv hsv = engine::RGBToHSV(GetColor(exponent));
    hsv.v = 1;
    return engine::HSVToRGB(hsv);
}

const std::array<std::uint64_t, 65>& PowerOf2::pow2s() noexcept {
    static const std::array<std::uint64_t, 65> table = [] {
        std::array<std::uint64_t, 65> powers{};
        // Entry 0 keeps its initial 0. The loop stops at 63 because shifting a 64-bit value by 64
        // is undefined.
        for (int i = 1; i < 64; ++i) powers[static_cast<std::size_t>(i)] = std::uint64_t{1} << i;
        powers[64] = ~std::uint64_t{0};
        return powers;
    }();
    return table;
}

}  // namespace Olvarn
