/*
 * Checks the easing curves against a table and against each other. The first suite runs once per
 * row of kRows and tests end points, clamping, one known value and the shape that the row's flags
 * promise. The second runs once per family in kFamilies and tests how the in, out and in-out forms
 * mirror each other. Both walk a curve through Sample in kSamples even steps. The last test ties
 * the table's length to Ease::Count, so a new curve needs a row here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/tween/Ease.h"

using namespace engine;

namespace {

// The flags are tested in both directions: a curve marked false must really decrease or overshoot
// somewhere.
struct EaseRow {
    Ease ease;
    float atQuarter;  // the curve's value at t = 0.25
    bool monotonic;   // never decreases
    bool bounded;     // stays within [0, 1]
};

// The in-out form of each family, and its in form: checked against each other below.
struct Family {
    Ease in, out, inOut;
};

// The quadratic rows show how the values come about: 0.25² = 0.0625 for in, 1 - 0.75² = 0.4375 for
// out and 2 * 0.25² = 0.125 for in-out. The bounce curves fall back on their way but stay in
// range, hence false, true.
const EaseRow kRows[] = {
    {Ease::Linear, 0.25f, true, true},           {Ease::InSine, 0.07612f, true, true},
    {Ease::OutSine, 0.382683f, true, true},      {Ease::InOutSine, 0.146447f, true, true},
    {Ease::InQuad, 0.0625f, true, true},         {Ease::OutQuad, 0.4375f, true, true},
    {Ease::InOutQuad, 0.125f, true, true},       {Ease::InCubic, 0.015625f, true, true},
    {Ease::OutCubic, 0.578125f, true, true},     {Ease::InOutCubic, 0.0625f, true, true},
    {Ease::InQuart, 0.003906f, true, true},      {Ease::OutQuart, 0.683594f, true, true},
    {Ease::InOutQuart, 0.03125f, true, true},    {Ease::InQuint, 0.000977f, true, true},
    {Ease::OutQuint, 0.762695f, true, true},     {Ease::InOutQuint, 0.015625f, true, true},
    {Ease::InExpo, 0.005524f, true, true},       {Ease::OutExpo, 0.823223f, true, true},
    {Ease::InOutExpo, 0.015625f, true, true},    {Ease::InCirc, 0.031754f, true, true},
    {Ease::OutCirc, 0.661438f, true, true},      {Ease::InOutCirc, 0.066987f, true, true},
    {Ease::InBack, -0.064137f, false, false},    {Ease::OutBack, 0.81741f, false, false},
    {Ease::InOutBack, -0.099682f, false, false}, {Ease::InElastic, -0.005524f, false, false},
    {Ease::OutElastic, 0.911612f, false, false}, {Ease::InOutElastic, 0.011969f, false, false},
    {Ease::InBounce, 0.027344f, false, true},    {Ease::OutBounce, 0.472656f, false, true},
    {Ease::InOutBounce, 0.117188f, false, true},
};

// Steps, not points: loops run from 0 to kSamples inclusive, so both ends are sampled and the
// middle, t = 0.5, is sample 1000.
constexpr int kSamples = 2000;

float Sample(Ease ease, int i) {
    return EaseValue(ease, static_cast<float>(i) / kSamples);
}

class EaseCurve : public ::testing::TestWithParam<EaseRow> {};

}  // namespace

// Compared without a tolerance, unlike the values in between.
TEST_P(EaseCurve, StartsAtExactlyZeroAndEndsAtExactlyOne) {
    EXPECT_EQ(EaseValue(GetParam().ease, 0), 0.f);
    EXPECT_EQ(EaseValue(GetParam().ease, 1), 1.f);
}

TEST_P(EaseCurve, ClampsProgressOutsideZeroToOne) {
    EXPECT_EQ(EaseValue(GetParam().ease, -0.5f), 0.f);
    EXPECT_EQ(EaseValue(GetParam().ease, 1.5f), 1.f);
}

// The table is rounded to about six decimals, so the tolerance has to cover that as well as float
// error.
TEST_P(EaseCurve, HasItsKnownValueAtAQuarter) {
    EXPECT_NEAR(EaseValue(GetParam().ease, 0.25f), GetParam().atQuarter, 2e-5f);
}

TEST_P(EaseCurve, StaysWithinZeroAndOneWhenBounded) {
    // Starting from the bounds themselves means that low and high move only if the curve leaves
    // [0, 1].
    float low = 0, high = 1;
    for (int i = 0; i <= kSamples; ++i) {
        low = std::min(low, Sample(GetParam().ease, i));
        high = std::max(high, Sample(GetParam().ease, i));
    }
    if (GetParam().bounded) {
        EXPECT_GE(low, 0.f);
        EXPECT_LE(high, 1.f);
    } else {
        EXPECT_TRUE(low < 0 || high > 1) << "an overshooting curve that never overshoots";
        // An overshoot is limited to half the range on either side.
        EXPECT_GT(low, -0.5f);
        EXPECT_LT(high, 1.5f);
    }
}

// Compares each sample with the one before, so the loop starts at 1. Equal neighbours are no
// decrease, which lets a curve be flat in places.
TEST_P(EaseCurve, NeverDecreasesWhenMonotonic) {
    bool decreases = false;
    for (int i = 1; i <= kSamples; ++i)
        decreases |= Sample(GetParam().ease, i) < Sample(GetParam().ease, i - 1);
    EXPECT_EQ(decreases, !GetParam().monotonic);
}

INSTANTIATE_TEST_SUITE_P(AllCurves, EaseCurve, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<EaseRow>& row) {
                             // The curve's name becomes the test's suffix. GoogleTest needs these
                             // to be unique and made of letters, digits or underscores.
                             return std::string(EaseName(row.param.ease));
                         });

namespace {

// Linear is absent because it has no in, out and in-out forms.
const Family kFamilies[] = {
    {Ease::InSine, Ease::OutSine, Ease::InOutSine},
    {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
    {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
    {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
    {Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
    {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
};

class EaseFamily : public ::testing::TestWithParam<Family> {};

}  // namespace

// Checks f(t) = 1 - f(1 - t): InOutQuad is 0.125 at 0.25, so it must be 0.875 at 0.75.
TEST_P(EaseFamily, InOutFormIsPointSymmetricAboutTheMiddle) {
    for (int i = 0; i <= kSamples; ++i) {
        EXPECT_NEAR(Sample(GetParam().inOut, i), 1 - Sample(GetParam().inOut, kSamples - i), 1e-5f)
            << i;
    }
    EXPECT_NEAR(EaseValue(GetParam().inOut, 0.5f), 0.5f, 1e-5f);
}

// Checks out(t) = 1 - in(1 - t): OutQuad at 0.25 is 1 - 0.75² = 0.4375.
TEST_P(EaseFamily, OutFormIsTheInFormTurnedAround) {
    for (int i = 0; i <= kSamples; ++i) {
        EXPECT_NEAR(Sample(GetParam().out, i), 1 - Sample(GetParam().in, kSamples - i), 1e-5f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, EaseFamily, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& row) {
                             // Drops the five letters of "InOut", so InOutQuad gives the suffix
                             // Quad.
                             return std::string(EaseName(row.param.inOut)).substr(5);
                         });

// Count stands after the real curves and has no name of its own, so it yields "?". Its value is
// the number of curves the table must hold.
TEST(Ease, DefaultIsOutQuadAndNamesCoverEveryCurve) {
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    EXPECT_STREQ(EaseName(Ease::OutBounce), "OutBounce");
    EXPECT_STREQ(EaseName(Ease::Count), "?");
    EXPECT_EQ(std::size(kRows), static_cast<std::size_t>(Ease::Count));
}
