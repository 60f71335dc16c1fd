// The screen's density and safe area: what sizes in dp and the UI's layout are measured against.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Errors.h"
#include "engine/input/Screen.h"

using namespace engine;

namespace {

// The tests set a size, then at times a dpi or insets, and read back the density and safe area
// that Screen derives from them. Screen is static state for the whole process, so TearDown resets
// it, or one test's insets would shift the next test's results.
class ScreenState : public ::testing::Test {
protected:
    void TearDown() override { Screen::Reset(); }
};

struct DensityCase {
    const char* name;
    int width, height;
    float dpi;  // given by the platform; 0: not given
    float pixelsPerDp;
};

class Densities : public ::testing::TestWithParam<DensityCase> {
protected:
    void TearDown() override { Screen::Reset(); }
};

// Without a dpi the expected density is the shorter side over 360, in either orientation: 1080 /
// 360 = 3. A given dpi is divided by 160 instead: 420 / 160 = 2.625.
TEST_P(Densities, FollowThePlatformElseAPhonesShortSide) {
    const DensityCase& c = GetParam();
    Screen::SetSize(c.width, c.height);
    if (c.dpi > 0) Screen::SetDpi(c.dpi);
    EXPECT_FLOAT_EQ(Screen::density(), c.pixelsPerDp);
}

INSTANTIATE_TEST_SUITE_P(Screens, Densities,
                         ::testing::Values(DensityCase{"Phone1080", 1080, 1920, 0, 3},
                                           DensityCase{"Phone720", 720, 1280, 0, 2},
                                           DensityCase{"Landscape1080", 1920, 1080, 0, 3},
                                           DensityCase{"GivenByThePlatform", 1080, 1920, 420,
                                                       2.625f}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScreenState, SafeAreaIsWhatTheInsetsLeave) {
    Screen::SetSize(1080, 1920);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1080, 1920})) << "no insets: the whole screen";
    Screen::SetSafeInsets({.top = 96, .bottom = 63, .left = 10, .right = 20});
    EXPECT_EQ(Screen::safeArea(), (Rect{10, 63, 1050, 1761}));
    // The same insets are taken from the size passed in, not the one set: 1920 - 10 - 20 = 1890
    // and 1080 - 96 - 63 = 921.
    EXPECT_EQ(Screen::SafeAreaWithin({1920, 1080}), (Rect{10, 63, 1890, 921}));
    // Insets wider than the screen (a window shrunk below them) leave a pixel, not less.
    Screen::SetSize(50, 50);
    const Rect squeezed = Screen::safeArea();
    EXPECT_GE(squeezed.width, 1);
    EXPECT_GE(squeezed.height, 1);
    EXPECT_GE(squeezed.x, 0);
    EXPECT_LE(squeezed.max().x, 50);
}

TEST_F(ScreenState, RefusesInsetsThatAreNotSizesAndKeepsTheOldOnes) {
    Screen::SetSafeInsets({.top = 10});
    for (const float bad :
         {-1.f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_THROW(Screen::SetSafeInsets({.left = bad}), InvalidArgumentError);
    }
    // The refused call must throw before it stores anything, so top stays 10 and left stays 0.
    EXPECT_EQ(Screen::safeInsets(), (ScreenInsets{.top = 10}));
}

}  // namespace
