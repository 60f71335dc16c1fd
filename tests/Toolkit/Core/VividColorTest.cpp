/*
 * Checks the ten palette colours, their order and how an index outside the palette is wrapped or
 * refused.
 */
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "src/Toolkit/Core/VividColor.h"

namespace {

using Olvarn::VividColor;

// Expected colours take the same route from bytes to floats through Color32, which is why they can
// be compared exactly. The casts are needed because braces reject narrowing from int.
engine::Color FromBytes(int r, int g, int b) {
    return engine::Color32{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                           static_cast<std::uint8_t>(b), 255}
        .ToColor();
}

TEST(VividColor, PaletteOrderAndNamedColours) {
    struct Entry {
        engine::Color named;
        int r, g, b;
    };
    const Entry palette[] = {
        {VividColor::blue(), 64, 128, 255},   {VividColor::green(), 64, 192, 128},
        {VividColor::red(), 255, 0, 64},      {VividColor::yellow(), 255, 192, 32},
        {VividColor::pink(), 255, 0, 160},    {VividColor::lightGreen(), 128, 255, 128},
        {VividColor::navy(), 64, 32, 160},    {VividColor::orange(), 255, 128, 32},
        {VividColor::purple(), 128, 64, 255}, {VividColor::lightBlue(), 128, 224, 255},
    };
    ASSERT_EQ(VividColor::colors().size(), std::size(palette));
    for (int i = 0; i < VividColor::kCount; ++i) {
        SCOPED_TRACE(i);
        const Entry& e = palette[i];
        const engine::Color expected = FromBytes(e.r, e.g, e.b);
        EXPECT_EQ(e.named, expected);
        EXPECT_EQ(VividColor::colors()[static_cast<std::size_t>(i)], expected);
        EXPECT_EQ(VividColor::GetVividColor(i), expected);
        EXPECT_EQ(e.named.a, 1.f);
    }
}

TEST(VividColor, IndicesWrapFromMinusTenUpwards) {
    // From 0 upwards the index wraps by 10, so 12 gives entry 2. From -1 to -10 it counts back
    // from the end.
    EXPECT_EQ(VividColor::GetVividColor(12), VividColor::red());
    EXPECT_EQ(VividColor::GetVividColor(-1), VividColor::lightBlue());
    EXPECT_EQ(VividColor::GetVividColor(-10), VividColor::blue());
    // The largest int ends in 7. Adding 10 to it before taking the modulo would overflow.
    EXPECT_EQ(VividColor::GetVividColor(2147483647), VividColor::GetVividColor(7));
    EXPECT_THROW((void)VividColor::GetVividColor(-11), engine::IndexOutOfRangeError);
}

}  // namespace
