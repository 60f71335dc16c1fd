/*
 * Keeps the palette as one compile-time array and maps an index, even a slightly negative one,
 * onto it.
 */
#include "src/Toolkit/Core/VividColor.h"

#include "engine/core/Errors.h"

namespace Olvarn {

const std::array<engine::Color, VividColor::kCount>& VividColor::colors() noexcept {
    static constexpr std::array<engine::Color, kCount> kPalette{
        blue(),       green(), red(),    yellow(), pink(),
        lightGreen(), navy(),  orange(), purple(), lightBlue()};
    return kPalette;
}

engine::Color VividColor::GetVividColor(int index) {
    // Widened first, since adding kCount could overflow int. Index 12 gives 2, red; -11 gives -1,
    // which the check rejects.
    const long long wrapped = (static_cast<long long>(index) + kCount) % kCount;
    engine::CheckIndex(wrapped, kCount, "VividColor::GetVividColor");
    return colors()[static_cast<std::size_t>(wrapped)];
}

}  // namespace Olvarn
