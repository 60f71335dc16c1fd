/*
 * Checks the maths helpers: colour conversion, blending and normalising rotations, turning
 * transforms in world space, and layer masks built from names. Most tests call a free function and
 * compare with values worked out by hand, within a small tolerance. Normalising is also run over
 * many random inputs and compared bit by bit. The rotation and layer tests at the end need a world
 * or the shared layer table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace {

using namespace engine;

void ExpectNear(Color actual, Color expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}
// Allows ten times the error of the colour version, since it also compares angles in degrees,
// which reach 90 here and carry larger rounding errors.
void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// One row of the table. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct HsvCase {
    const char* name;
    Color rgb;
    Hsv hsv;
};
class HsvCases : public ::testing::TestWithParam<HsvCase> {};

TEST_P(HsvCases, ConvertBothWays) {
    const HsvCase& c = GetParam();
    const Hsv hsv = RGBToHSV(c.rgb);
    EXPECT_NEAR(hsv.h, c.hsv.h, 1e-5f);
    EXPECT_NEAR(hsv.s, c.hsv.s, 1e-5f);
    EXPECT_NEAR(hsv.v, c.hsv.v, 1e-5f);
    // Converts the table's HSV value, not the one just computed, so an error in one direction
    // cannot cancel an error in the other.
    ExpectNear(HSVToRGB(c.hsv), c.rgb);
}

// Hue runs from 0 to 1 around the circle. DarkOrange has maximum 0.5 and minimum 0, so value is
// 0.5, saturation 1 and hue (0.25 / 0.5) / 6 = 1/12. Grey and black have no hue of their own and
// must give 0.
INSTANTIATE_TEST_SUITE_P(
    Colours, HsvCases,
    ::testing::Values(HsvCase{"Red", {1, 0, 0, 1}, {0, 1, 1}},
                      HsvCase{"Yellow", {1, 1, 0, 1}, {1.f / 6, 1, 1}},
                      HsvCase{"Green", {0, 1, 0, 1}, {1.f / 3, 1, 1}},
                      HsvCase{"Blue", {0, 0, 1, 1}, {2.f / 3, 1, 1}},
                      HsvCase{"Magenta", {1, 0, 1, 1}, {5.f / 6, 1, 1}},
                      HsvCase{"DarkOrange", {0.5f, 0.25f, 0, 1}, {1.f / 12, 1, 0.5f}},
                      HsvCase{"Grey", {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f}},
                      HsvCase{"Black", {0, 0, 0, 1}, {0, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Hsv, HueWrapsAndOutOfRangeValuesAreHeld) {
    // Hues 1.25 and -0.75 are both whole turns away from 0.25.
    ExpectNear(HSVToRGB({1.25f, 1, 1}), HSVToRGB({0.25f, 1, 1}));
    ExpectNear(HSVToRGB({-0.75f, 1, 1}), HSVToRGB({0.25f, 1, 1}));
    // Saturation 2 and value 3 are held at 1, which gives pure red. A hue that is not a number
    // counts as 0 and gives red too.
    ExpectNear(HSVToRGB({0, 2, 3}), {1, 0, 0, 1});
    ExpectNear(HSVToRGB({std::numeric_limits<float>::quiet_NaN(), 1, 1}), {1, 0, 0, 1});
}

TEST(QuatLerp, BlendsTheShorterWayAndStaysNormalised) {
    const Quat a = QuatFromEulerDegrees({0, 0, 0});
    const Quat b = QuatFromEulerDegrees({0, 90, 0});
    const Quat half = QuatLerp(a, b, 0.5f);
    EXPECT_NEAR(glm::length(half), 1.f, 1e-6f);
    ExpectNear(EulerDegreesFromQuat(half), {0, 45, 0});
    // Blending towards -b without flipping its sign would go the long way round and end at a yaw
    // of -135 instead of 45.
    ExpectNear(EulerDegreesFromQuat(QuatLerp(a, -b, 0.5f)),
               {0, 45, 0});  // the same rotation written negated
    // The blend factor is held between 0 and 1, so 3 gives b and -1 gives a.
    ExpectNear(EulerDegreesFromQuat(QuatLerp(a, b, 3.f)), {0, 90, 0});
    ExpectNear(EulerDegreesFromQuat(QuatLerp(a, b, -1.f)), {0, 0, 0});
}

// Normalising must settle at once: a rotation read from a file and written again may not move.
TEST(NormalizedRotation, IsOfUnitLengthAndNormalisingAgainChangesNoBit) {
    // The fixed seed repeats the same inputs in every run, so a failing index can be found again.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> mantissa(-1.f, 1.f);
    // With exponents up to 120 a squared component can reach about 2^240, far beyond a float, so a
    // plain float length would overflow.
    std::uniform_int_distribution<int> exponent(-60, 120);
    for (int i = 0; i < 100000; ++i) {
        Quat q;
        for (int c = 0; c < 4; ++c) q[c] = std::ldexp(mantissa(random), exponent(random));
        const Quat once = NormalizedRotation(q);
        const Quat twice = NormalizedRotation(once);
        // Measured in double, so that the check adds no float rounding of its own.
        ASSERT_NEAR(glm::length(glm::dquat(once)), 1.0, 1e-6) << i;
        // Comparing bytes also catches a zero that changes its sign, which == would let pass.
        ASSERT_EQ(std::memcmp(&once, &twice, sizeof once), 0) << i;
    }
}

TEST(NormalizedRotation, KeepsAUnitRotationAndTheDirectionOfAnyOther) {
    const Quat unit = QuatFromEulerDegrees({35, 20, 30});
    const Quat kept = NormalizedRotation(unit);
    EXPECT_EQ(std::memcmp(&kept, &unit, sizeof kept), 0);
    const float big = std::numeric_limits<float>::max();
    const struct {
        const char* name;
        Quat given, expected;
    } cases[] = {
        {"twice a half turn", {2, 0, 0, 2}, {0.7071068f, 0, 0, 0.7071068f}},
        {"components near the float limit", {big, big, 0, 0}, {0.7071068f, 0.7071068f, 0, 0}},
        {"tiny components", {0, 1e-30f, 0, 0}, {0, 1, 0, 0}},
        {"zero", {0, 0, 0, 0}, {1, 0, 0, 0}},
        {"not finite", {std::numeric_limits<float>::infinity(), 0, 0, 0}, {1, 0, 0, 0}},
    };
    // {2, 0, 0, 2} has length 2.828, and 2 / 2.828 = 0.7071. The squares of the big and tiny
    // components overflow or vanish in float, yet their direction must survive. Zero and infinite
    // input have no direction and give {1, 0, 0, 0}.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Quat got = NormalizedRotation(c.given);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << i;
    }
}

TEST(Rotate, InWorldTurnsAboutTheWorldAxes) {
    World world;
    Transform& parent = world.CreateObject("Parent").transform();
    // The tilt moves the child's own up axis away from world up. A yaw about its own axis would
    // swing forward onto the y axis instead of +x.
    parent.SetRotation(QuatFromEulerDegrees({0, 0, 90}));
    Transform& child = world.CreateObject("Child", &parent).transform();
    child.RotateInWorld({0, 90, 0});
    ExpectNear(child.rotation() * kForward,
               {1, 0, 0});  // forward was +z before, turned about world up
    child.SetForward({0, 0, -1});
    ExpectNear(child.forward(), {0, 0, -1});
    child.SetForward({0, 0, 0});
    ExpectNear(child.forward(), {0, 0, -1});  // a zero direction changes nothing
}

TEST(LayerMasks, FromAListOfNames) {
    // Layer names are held in a table reached through static calls, so they can outlast a test. A
    // negative lookup means the name is not defined yet.
    if (Layers::NameToLayer("Area") < 0) Layers::Define(10, "Area");
    if (Layers::NameToLayer("Island") < 0) Layers::Define(11, "Island");
    const std::vector<std::string> names{"Area", "Island"};
    EXPECT_EQ(Layers::Mask(names), Layers::Mask({"Area", "Island"}));
    EXPECT_EQ(Layers::Mask(std::vector<std::string>{}), 0u);
    // One unknown name refuses the whole list, whereas an empty list is valid and gives 0.
    EXPECT_THROW((void)Layers::Mask(std::vector<std::string>{"Area", "Lava"}),
                 InvalidArgumentError);
}

}  // namespace
