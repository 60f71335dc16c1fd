/*
 * Checks how an animation curve is evaluated and how its keys are edited. Evaluation runs as a
 * table: each row carries a curve, a time and the expected value, and one parameterised test goes
 * through them, with two helpers building the curves that need extra steps. The remaining tests
 * change keys and tangents in place and read them back. A Keyframe is written as time, value,
 * incoming tangent and outgoing tangent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/animation/AnimationCurve.h"

namespace engine {
namespace {

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters and digits.
struct CurveCase {
    std::string name;
    AnimationCurve curve;
    float time;
    float expected;
};

// All keys are added before any is smoothed, because a smooth tangent depends on the neighbours.
// At the peak the slopes 1 and -1 average to 0; halfway up, the start slope of 1 adds 0.125 to
// 0.5, giving 0.625.
AnimationCurve ThreeKeysSmoothed() {
    AnimationCurve curve;
    curve.AddKey(0, 0);
    curve.AddKey(1, 1);
    curve.AddKey(2, 0);
    for (int i = 0; i < curve.length(); ++i) curve.SmoothTangents(i);
    return curve;
}

// An infinite tangent at the segment's ends turns off interpolation: the value stays 1 right up to
// time 1 and is 5 from there.
AnimationCurve Step() {
    const float inf = std::numeric_limits<float>::infinity();
    return AnimationCurve({Keyframe{0, 1, 0, inf}, Keyframe{1, 5, inf, 0}});
}

class CurveEvaluation : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveEvaluation, GivesTheExpectedValue) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    AnimationCurve, CurveEvaluation,
    ::testing::Values(
        CurveCase{"EmptyIsZero", AnimationCurve(), 3, 0},
        CurveCase{"OneKeyEverywhere", AnimationCurve({Keyframe{1, 4, 9, 9}}), -10, 4},
        CurveCase{"LinearStart", AnimationCurve::Linear(0, 2, 4, 10), 0, 2},
        CurveCase{"LinearQuarter", AnimationCurve::Linear(0, 2, 4, 10), 1, 4},
        CurveCase{"LinearMiddle", AnimationCurve::Linear(0, 2, 4, 10), 2, 6},
        CurveCase{"LinearEnd", AnimationCurve::Linear(0, 2, 4, 10), 4, 10},
        CurveCase{"ClampedBeforeTheFirstKey", AnimationCurve::Linear(1, 2, 3, 6), -5, 2},
        CurveCase{"ClampedAfterTheLastKey", AnimationCurve::Linear(1, 2, 3, 6), 99, 6},
        // Flat tangents: smoothstep, 3s^2 - 2s^3.
        CurveCase{"EaseQuarter", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        CurveCase{"EaseMiddle", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        CurveCase{"EaseScaledInTime", AnimationCurve::EaseInOut(2, 10, 4, 20), 3, 15},
        // Smooth tangents at the peak are flat, so the peak is a maximum and the curve is
        // symmetric about it.
        CurveCase{"SmoothPeak", ThreeKeysSmoothed(), 1, 1},
        CurveCase{"SmoothRising", ThreeKeysSmoothed(), 0.5f, 0.625f},
        CurveCase{"SmoothFalling", ThreeKeysSmoothed(), 1.5f, 0.625f},
        CurveCase{"StepHoldsTheLeftKey", Step(), 0.99f, 1},
        CurveCase{"StepReachesTheRightKey", Step(), 1, 5},
        CurveCase{"ConstantIsFlat", AnimationCurve::Constant(0, 1, 7), 0.3f, 7},
        CurveCase{"NaNTakesTheFirstKey", AnimationCurve::Linear(1, 2, 3, 6), std::nanf(""), 2}),
    [](const ::testing::TestParamInfo<CurveCase>& row) { return row.param.name; });

TEST(AnimationCurveTest, KeysStaySortedAndTimesUnique) {
    AnimationCurve curve({Keyframe{2, 20, 0, 0}, Keyframe{0, 0, 0, 0}});
    EXPECT_EQ(curve.AddKey(Keyframe{1, 10, 0, 0}), 1);
    // A time that is already taken is refused with -1, and the key there keeps its value of 10.
    EXPECT_EQ(curve.AddKey(Keyframe{1, 99, 0, 0}), -1);
    ASSERT_EQ(curve.length(), 3);
    EXPECT_EQ(curve[0].time, 0);
    EXPECT_EQ(curve[1].value, 10);
    EXPECT_EQ(curve[2].time, 2);
    // Moving a key past the others sorts it again and returns its new index: times 0, 1, 2 become
    // 1, 2, 3.
    EXPECT_EQ(curve.MoveKey(0, Keyframe{3, 30, 0, 0}), 2);
    EXPECT_EQ(curve.startTime(), 1);
    EXPECT_EQ(curve.endTime(), 3);
    curve.RemoveKey(0);
    EXPECT_EQ(curve.length(), 2);
    EXPECT_THROW(curve.RemoveKey(2), IndexOutOfRangeError);
    EXPECT_THROW((void)curve[-1], IndexOutOfRangeError);
}

TEST(AnimationCurveTest, LinearTangentsMakeStraightSegments) {
    AnimationCurve curve({Keyframe{0, 0, 0, 0}, Keyframe{1, 4, 0, 0}, Keyframe{3, 0, 0, 0}});
    curve.SetLinearTangents();
    // The first segment rises by 4 per unit, so 0.25 gives 1. With the flat tangents it was built
    // with, it would give 4 * 0.15625 = 0.625.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 1);
    EXPECT_FLOAT_EQ(curve.Evaluate(2), 2);
    // The two sides of a key are set apart, 4 / 1 coming in and -4 / 2 going out, so the corner
    // stays sharp.
    EXPECT_FLOAT_EQ(curve[1].inTangent, 4);
    EXPECT_FLOAT_EQ(curve[1].outTangent, -2);
}

TEST(AnimationCurveTest, SmoothTangentWeightFlattens) {
    AnimationCurve curve({Keyframe{0, 0, 0, 0}, Keyframe{1, 1, 0, 0}, Keyframe{2, 2, 0, 0}});
    // Weight 0 takes the average of the neighbouring slopes, here 1 and 1; weight 1 makes the
    // tangent flat.
    curve.SmoothTangents(1, 0);
    EXPECT_FLOAT_EQ(curve[1].outTangent, 1);
    curve.SmoothTangents(1, 1);
    EXPECT_FLOAT_EQ(curve[1].outTangent, 0);
    EXPECT_THROW(curve.SmoothTangents(3), IndexOutOfRangeError);
}

}  // namespace
}  // namespace engine
