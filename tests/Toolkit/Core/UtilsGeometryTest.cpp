/*
 * Tests the geometry helpers and the B-spline functions with small inputs whose results can be
 * worked out by hand. Angles, segments, paths, outlines, circles and trajectories are plain
 * calculations, while the touch tests cast through a real camera onto a ground collider. Much of
 * the weight lies on edge cases: zero lengths, empty lists, NaN, and points beyond an end. Random
 * helpers are checked by their ranges and by repeating a seed, which also fixes the order in which
 * numbers are drawn.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/InputTypes.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "src/Toolkit/Core/CurveUtil.h"
#include "src/Toolkit/Core/UtilsGeometry.h"

namespace {

using engine::IVec2;
using engine::IVec3;
using engine::Vec2;
using engine::Vec3;
namespace Utils = Olvarn::Utils;
namespace CurveUtil = Olvarn::CurveUtil;

// Passed in as bad input, to show that the helpers answer with false or an exception.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares axis by axis, so a failure shows which component is off.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
void ExpectNear(Vec2 actual, Vec2 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// ---- Angles and numbers ----

TEST(Angles, HeadingsRunClockwiseFromTheForwardAxisIntoZeroTo360) {
    // The target is 5 up and 1 ahead on z. Only x and z count, so it lies straight ahead.
    EXPECT_FLOAT_EQ(Utils::GetAngleXZ({0, 0, 0}, {0, 5, 1}), 0.f) << "height does not count";
    EXPECT_FLOAT_EQ(Utils::GetAngleXZ({0, 0, 0}, {1, 0, 0}), 90.f);
    // An arctangent gives -90 for a point to the left; the result is moved into the range from 0
    // to 360, hence 270.
    EXPECT_FLOAT_EQ(Utils::GetAngleXZ({0, 0, 0}, {-1, 0, 0}), 270.f);
    EXPECT_FLOAT_EQ(Utils::GetAngleXZ({1, 0, 1}, {1, 0, 1}), 0.f) << "the same point";
    EXPECT_FLOAT_EQ(Utils::GetAngle({0, 0}, {0, -1}), 180.f);
    // In the 2D form y is the forward axis: up and to the left is -45, which becomes 315.
    EXPECT_FLOAT_EQ(Utils::GetAngle({0, 0}, {-1, 1}), 315.f);
}

TEST(Numbers, PowMultipliesPowMinusOneTimesAndWraps) {
    // The value starts as the base, so an exponent of 0 or below gives the base and not 1. For 3
    // and 4 it is multiplied three times: 3, 9, 27, 81.
    EXPECT_EQ(Utils::Pow(5, 0), 5);
    EXPECT_EQ(Utils::Pow(5, 1), 5);
    EXPECT_EQ(Utils::Pow(5, -3), 5);
    EXPECT_EQ(Utils::Pow(3, 4), 81);
    EXPECT_EQ(Utils::Pow(2, 31), std::numeric_limits<std::int32_t>::min()) << "wraps";
    // 2 to the power of 64 is one more than the type can hold, so it wraps to 0.
    EXPECT_EQ(Utils::Pow(std::uint64_t{2}, 64), 0u);
    // This fits only in 64 unsigned bits, so the calculation must run in the caller's type and not
    // in a signed one.
    EXPECT_EQ(Utils::Pow(std::uint64_t{10}, 19), 10000000000000000000ull);
}

TEST(Numbers, LerpScalesTheSpanWithoutTheMinimumAndRoundsHalvesToEven) {
    // The result is an offset: (20 - 10) * 0.5 = 5. A caller who wants the value between 10 and 20
    // has to add the 10.
    EXPECT_EQ(Utils::Lerp(10, 20, 0.5f), 5);
    EXPECT_EQ(Utils::Lerp(0, 2, 0.25f), 0) << "0.5 goes to the even neighbour";
    EXPECT_EQ(Utils::Lerp(0, 2, 0.75f), 2) << "1.5 goes to the even neighbour";
    EXPECT_EQ(Utils::Lerp(0, 10, 2.f), 10) << "t is clamped";
    EXPECT_EQ(Utils::Lerp(0, 10, -1.f), 0);
    EXPECT_EQ(Utils::Lerp(4, 4, 0.5f), 0) << "an empty span";
    // A reversed range gives a negative span: (0 - 10) * 1 = -10.
    EXPECT_EQ(Utils::Lerp(10, 0, 1.f), -10);
}

// ---- Segments ----

struct SegmentCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // The first segment runs from p1 to p2, the second from p3 to p4.
    Vec2 p1, p2, p3, p4;
    bool meet;
    // The expected meeting point, which is zero in the rows where the segments do not meet.
    Vec2 at;
};

class Segments : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(Segments, MeetOnlyWhereBothReach) {
    const SegmentCase& c = GetParam();
    // Starts at a value that no row expects, so a miss passes only if the function really writes
    // zero.
    Vec2 at{9, 9};
    EXPECT_EQ(Utils::LineSegmentsIntersection(c.p1, c.p2, c.p3, c.p4, at), c.meet);
    ExpectNear(at, c.at);
    Vec2 atXZ{9, 9};
    // The 2D y goes into z, and the four heights all differ, so a height that slipped into the
    // calculation would show.
    EXPECT_EQ(Utils::LineSegmentsIntersectionXZ({c.p1.x, 7, c.p1.y}, {c.p2.x, -3, c.p2.y},
                                                {c.p3.x, 1, c.p3.y}, {c.p4.x, 0, c.p4.y}, atXZ),
              c.meet)
        << "the XZ form ignores height";
    ExpectNear(atXZ, c.at);
}

// Touching ends count as a meeting, but overlapping segments on one line do not, as they share no
// single point. In the two rows of lines that meet beyond a segment, the lines cross at (3, 3),
// past the end (1, 1), and at (2, 0), before the start (2, 1). A segment of zero length is refused
// even though its point lies on the other segment.
const SegmentCase kSegments[] = {
    {"Crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
    {"TouchingEnds", {0, 0}, {1, 0}, {1, 0}, {2, 1}, true, {1, 0}},
    {"EndOnTheOtherSegment", {0, 0}, {2, 0}, {1, 0}, {1, 3}, true, {1, 0}},
    {"Parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, {0, 0}},
    {"CollinearOverlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {0, 0}},
    {"LinesMeetBeyondTheFirst", {0, 0}, {1, 1}, {3, 0}, {3, 5}, false, {0, 0}},
    {"LinesMeetBeyondTheSecond", {0, 0}, {4, 0}, {2, 1}, {2, 3}, false, {0, 0}},
    {"DegeneratePoint", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, {0, 0}},
    {"NaNEnd", {0, 0}, {kNaN, 2}, {0, 2}, {2, 0}, false, {0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Cases, Segments, ::testing::ValuesIn(kSegments),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(LineFeet, FootOnTheLineAndNearestOnTheSegment) {
    // The foot may lie outside the two given points: 15 is past the end at 10. The nearest point
    // below is held to the segment and stops at 10.
    ExpectNear(Utils::PerpendicularFootPoint({0, 0, 0}, {10, 0, 0}, {15, 3, 0}), {15, 0, 0});
    ExpectNear(Utils::NearestPointOnLineSegment({0, 0, 0}, {10, 0, 0}, {15, 3, 0}), {10, 0, 0});
    ExpectNear(Utils::NearestPointOnLineSegment({0, 0, 0}, {10, 0, 0}, {-4, 3, 0}), {0, 0, 0});
    ExpectNear(Utils::NearestPointOnLineSegment({0, 0, 0}, {10, 0, 0}, {4, 3, 0}), {4, 0, 0});
    // Two equal points give no direction to project on, and the result is the zero vector, not the
    // point itself. The nearest point form returns the point instead.
    ExpectNear(Utils::PerpendicularFootPoint({2, 2, 2}, {2, 2, 2}, {5, 5, 5}),
               {0, 0, 0});  // no line
    ExpectNear(Utils::NearestPointOnLineSegment({2, 2, 2}, {2, 2, 2}, {5, 5, 5}),
               {2, 2, 2});  // a point segment
}

// ---- Paths ----

const std::vector<Vec3> kElbow{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};

TEST(Paths, ProgressWalksTheLength) {
    // The elbow has two legs of 10, so progress 0.5 is exactly its corner.
    EXPECT_FLOAT_EQ(Utils::GetTotalLength(kElbow), 20.f);
    EXPECT_FLOAT_EQ(Utils::GetTotalLength(std::vector<Vec3>{{1, 2, 3}}), 0.f);
    // 0.75 of 20 is 15: the first leg uses up 10, and the other 5 go up the second leg.
    ExpectNear(Utils::GetPointOfProgress(kElbow, 0.75f), {10, 5, 0});
    ExpectNear(Utils::GetPointOfProgress(kElbow, 0.5f),
               {10, 0, 0});  // "the corner ends the first segment"
    // Progress is clamped to the range from 0 to 1, so values outside it give the first or the
    // last point.
    ExpectNear(Utils::GetPointOfProgress(kElbow, -1.f), {0, 0, 0});
    ExpectNear(Utils::GetPointOfProgress(kElbow, 7.f), {10, 10, 0});
    ExpectNear(Utils::GetPointOfProgress(std::vector<Vec3>{{1, 2, 3}}, 0.5f), {1, 2, 3});
    EXPECT_THROW((void)Utils::GetPointOfProgress({}, 0.5f), engine::IndexOutOfRangeError);
}

TEST(Paths, RepeatedPointsAreNoNaN) {
    // The first segment has no length, and dividing by it would give NaN. The total is 4, so half
    // of it lies at x = 2.
    const std::vector<Vec3> stutter{{0, 0, 0}, {0, 0, 0}, {4, 0, 0}};
    ExpectNear(Utils::GetPointOfProgress(stutter, 0.f), {0, 0, 0});
    ExpectNear(Utils::GetPointOfProgress(stutter, 0.5f), {2, 0, 0});
    const std::vector<Vec3> still{{3, 3, 3}, {3, 3, 3}};
    ExpectNear(Utils::GetPointOfProgress(still, 1.f), {3, 3, 3});
    float ratio = -1;
    // The whole path has length 0, so a ratio of distance to length would be 0 / 0; the ratio
    // comes back as 0.
    ExpectNear(Utils::GetPointOnPath(still, {9, 9, 9}, ratio), {3, 3, 3});
    EXPECT_EQ(ratio, 0.f);
}

TEST(Paths, VertexByDistanceGivesTheSegmentsStart) {
    const std::vector<Vec2> path{{0, 0}, {10, 0}, {10, 10}};
    int index = -1;
    // 15 falls into the second segment, which covers 10 to 20. The result is the vertex where that
    // segment starts, not the point at distance 15.
    ExpectNear(Utils::GetPathPointByDistance(path, 15, index), {10, 0, 0});
    EXPECT_EQ(index, 1);
    ExpectNear(Utils::GetPathPointByDistance(path, 10, index), {0, 0, 0});
    EXPECT_EQ(index, 0) << "the end of a segment still belongs to it";
    ExpectNear(Utils::GetPathPointByDistance(path, -5, index), {0, 0, 0});
    EXPECT_EQ(index, 0);
    // Past the total of 20 the last vertex is returned with its own index 2, although no segment
    // starts there.
    ExpectNear(Utils::GetPathPointByDistance(path, 25, index), {10, 10, 0});
    EXPECT_EQ(index, 2);
    ExpectNear(Utils::GetPathPointByDistance(std::vector<Vec2>{{4, 5}}, 1, index), {4, 5, 0});
    EXPECT_EQ(index, 0);
    EXPECT_THROW((void)Utils::GetPathPointByDistance({}, 1, index), engine::IndexOutOfRangeError);
}

TEST(Paths, PointOnPathTakesTheNearestFootOnTheSegmentLines) {
    float ratio = -1;
    // The foot is 4 along a path of 20, which gives 4 / 20 = 0.2.
    ExpectNear(Utils::GetPointOnPath(kElbow, {4, 1, 0}, ratio), {4, 0, 0});
    EXPECT_FLOAT_EQ(ratio, 0.2f);
    // The foot on the second leg is 1 away and the one on the first leg's line is 6 away, so the
    // second wins: (10 + 6) / 20 = 0.8.
    ExpectNear(Utils::GetPointOnPath(kElbow, {11, 6, 0}, ratio), {10, 6, 0});
    EXPECT_FLOAT_EQ(ratio, 0.8f);
    // The feet are not clamped: beyond the end, the foot lies on the last segment's line.
    ExpectNear(Utils::GetPointOnPath(kElbow, {10.5f, 14, 0}, ratio), {10, 14, 0});
    // (10 + 14) / 20 = 1.2, so a caller who needs a ratio of at most 1 has to clamp it.
    EXPECT_FLOAT_EQ(ratio, 1.2f);
    // One point makes no segment, so there is no foot to choose and the asked position itself
    // comes back.
    ExpectNear(Utils::GetPointOnPath(std::vector<Vec3>{{1, 1, 1}}, {5, 5, 5}, ratio), {5, 5, 5});
    EXPECT_EQ(ratio, 0.f);
}

TEST(Winding, ClosedOutlinesSurroundTheirInside) {
    // The first point is repeated at the end because the function does not close the outline
    // itself.
    const std::vector<Vec2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    EXPECT_TRUE(Utils::IsSurrounding(square, {1, 1}));
    EXPECT_FALSE(Utils::IsSurrounding(square, {3, 1}));
    EXPECT_FALSE(Utils::IsSurrounding(square, {-1, 1}));
    EXPECT_FALSE(Utils::IsSurrounding(square, {1, 3}));
    // Leaves out the edge from (0, 2) to (0, 0). The point (-1, 1) is level with that gap and now
    // counts as inside, so callers must pass a closed outline.
    const std::vector<Vec2> open(square.begin(), square.end() - 1);
    EXPECT_TRUE(Utils::IsSurrounding(open, {-1, 1}))
        << "without the repeated first point the left edge is missing";
    const std::vector<Vec2> backwards(square.rbegin(), square.rend());
    EXPECT_TRUE(Utils::IsSurrounding(backwards, {1, 1})) << "either direction";
    EXPECT_FALSE(Utils::IsSurrounding({}, {0, 0}));
    EXPECT_FALSE(Utils::IsSurrounding(square, {kNaN, 1}));
}

TEST(Circles, PointsRunClockwiseOverTheCycle) {
    // The arguments are count, start and share of a full turn. Five points have four steps between
    // them, so each step is a quarter turn and the last point falls on the first.
    const std::vector<Vec2> points = Utils::GetPositionOnCircle(5, 0, 1);
    ASSERT_EQ(points.size(), 5u);
    const Vec2 expected[] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    for (std::size_t i = 0; i < 5; ++i) ExpectNear(points[i], expected[i]);
    // Starts a quarter turn in and covers half a turn, so the two points lie at 0.25 and 0.75.
    const std::vector<Vec2> quarter = Utils::GetPositionOnCircle(2, 0.25f, 0.5f);
    ExpectNear(quarter[0], {0, -1});
    ExpectNear(quarter[1], {0, 1});
    // A single point has no steps to divide the turn by; it is placed at the start, here half a
    // turn round.
    const std::vector<Vec2> one = Utils::GetPositionOnCircle(1, 0.5f, 1);
    ASSERT_EQ(one.size(), 1u);
    ExpectNear(one[0], {-1, 0});
    EXPECT_TRUE(Utils::GetPositionOnCircle(0, 0, 1).empty());
}

TEST(Trajectories, FreeFlightAndOneStepOfForce) {
    // Position plus velocity times time plus half the gravity times time squared: x is 1 * 2 = 2
    // and y is -10 * 4 / 2 = -20.
    ExpectNear(Utils::TrajectoryCalculate::Velocity({0, 0, 0}, {1, 0, 0}, {0, -10, 0}, 1, 2),
               {2, -20, 0});
    // The fourth argument scales gravity: 1 - 10 * 0.5 / 2 = -1.5 after one second.
    ExpectNear(Utils::TrajectoryCalculate::Velocity({1, 1, 1}, {0, 0, 0}, {0, -10, 0}, 0.5f, 1),
               {1, -1.5f, 1});
    engine::World world;
    // Force is not given a time step, yet its result follows the one set on this world.
    world.time().fixedDeltaTime = 0.02f;
    // 100 N on 2 kg for 0.02 s gives 1 m/s.
    ExpectNear(Utils::TrajectoryCalculate::Force({0, 0, 0}, {100, 0, 0}, 2, {0, -10, 0}, 1, 2),
               {2, -20, 0});
    // Half the step gives half the speed: 100 / 2 * 0.01 = 0.5, which makes 1 unit in 2 seconds.
    world.time().fixedDeltaTime = 0.01f;
    ExpectNear(Utils::TrajectoryCalculate::Force({0, 0, 0}, {100, 0, 0}, 2, {0, 0, 0}, 1, 2),
               {1, 0, 0});
}

// ---- Touch direction ----

class TouchDirection : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::RegisterPhysicsTypes();
        engine::RegisterInputTypes();
        // Layer names are shared between worlds, so the layer is defined only if the name is not
        // known yet.
        if (engine::Layers::NameToLayer("Touch") < 0) engine::Layers::Define(9, "Touch");
    }
    void SetUp() override {
        engine::SceneObject& eye = _world.CreateObject("Camera");
        eye.transform().SetPosition({0, 10, 0});
        // Turned 90 degrees about x, the camera looks straight down from y = 10.
        eye.transform().SetRotation(engine::QuatFromEulerDegrees({90, 0, 0}));
        _camera = &eye.AddComponent<engine::Camera>();
        engine::SceneObject& ground = _world.CreateObject("Ground");
        ground.SetLayer(engine::Layers::NameToLayer("Touch"));
        // A box 1 high around the origin has its top at y = 0.5, which is why the tests touch
        // points at that height.
        ground.AddComponent<engine::BoxCollider>().SetSize({100, 1, 100});
        _world.RunFrame(1.f / 60);
    }
    // Lets the tests state a touch as a point on the ground. The conversion to two components
    // drops the depth.
    Vec2 ScreenOf(Vec3 world) const { return Vec2(_camera->WorldToScreenPoint(world)); }

    engine::World _world;
    engine::Camera* _camera = nullptr;
};

TEST_F(TouchDirection, PointsFromTheFirstTouchedPointToTheSecond) {
    Vec3 direction{9, 9, 9};
    const std::vector<std::string> layers{"Touch"};
    // From (0, 0) to (3, 4) the distance is 5, so the direction is 3 / 5 and 4 / 5. The tolerance
    // is wider because the points pass through the screen and back.
    ASSERT_TRUE(Utils::TryGetDirectionFromTouch(*_camera, ScreenOf({0, 0.5f, 0}),
                                                ScreenOf({3, 0.5f, 4}), direction, 100.f, layers));
    ExpectNear(direction, {0.6f, 0, 0.8f}, 1e-3f);
    // This form takes the layer mask before the distance, while the one with layer names takes the
    // distance first. It returns true with a zero direction, so true alone does not promise a
    // usable direction.
    ASSERT_TRUE(Utils::TryGetDirectionFromTouch(*_camera, ScreenOf({1, 0.5f, 1}),
                                                ScreenOf({1, 0.5f, 1}), direction,
                                                engine::kAllLayers, 100.f));
    EXPECT_EQ(direction, Vec3(0, 0, 0)) << "the same point has no direction";
}

TEST_F(TouchDirection, MissesGiveZeroAndFalse) {
    Vec3 direction{9, 9, 9};
    EXPECT_FALSE(Utils::TryGetDirectionFromTouch(*_camera, ScreenOf({0, 0.5f, 0}),
                                                 ScreenOf({1, 0.5f, 0}), direction, 100.f,
                                                 std::vector<std::string>{"Default"}))
        << "another layer";
    EXPECT_EQ(direction, Vec3(0, 0, 0));
    direction = {9, 9, 9};
    // The ground is 9.5 below the camera, so rays of length 5 end before they reach it.
    EXPECT_FALSE(Utils::TryGetDirectionFromTouch(*_camera, ScreenOf({0, 0.5f, 0}),
                                                 ScreenOf({1, 0.5f, 0}), direction,
                                                 engine::kAllLayers, 5.f))
        << "too short";
    EXPECT_EQ(direction, Vec3(0, 0, 0));
    // A layer name that does not exist is an error and throws, unlike a touch that hits nothing.
    EXPECT_THROW((void)Utils::TryGetDirectionFromTouch(*_camera, {0, 0}, {1, 1}, direction, 100.f,
                                                       std::vector<std::string>{"Lava"}),
                 engine::InvalidArgumentError);
}

// ---- Random geometry ----

TEST(RandomGeometry, StaysInsideItsRangesAndRepeatsWithTheSeed) {
    engine::Random::Seed(7);
    const engine::Bounds box{{0, 0, 0}, {1, 2, 3}};
    for (int i = 0; i < 200; ++i) {
        const Vec3 v = Utils::RandomVector3({-1, 0, 5}, {1, 0, 6});
        // Equal limits give a fixed value, here y = 0. For floats the upper limit is allowed as
        // well.
        EXPECT_TRUE(v.x >= -1 && v.x <= 1 && v.y == 0 && v.z >= 5 && v.z <= 6);
        // For integers the upper limit is left out, so 3 to 4 can only give 3.
        const IVec3 c = Utils::RandomVector3Int({0, -2, 3}, {2, 0, 4});
        EXPECT_TRUE(c.x >= 0 && c.x < 2 && c.y >= -2 && c.y < 0 && c.z == 3);
        const IVec2 g = Utils::GetRandom(IVec2{3, 1});
        EXPECT_TRUE(g.x >= 0 && g.x < 3 && g.y == 0);
        const Vec2 d = Utils::RandomVector2({5, 5}, 2.f);
        EXPECT_LE(glm::distance(d, Vec2(5, 5)), 2.f + 1e-4f);
        // The box reaches 1, 2 and 3 from its centre, and the margin of 0.5 is taken off each
        // side.
        const Vec3 p = Utils::RandomPoint(box, {0.5f, 0.5f, 0.5f});
        EXPECT_TRUE(std::fabs(p.x) <= 0.5f && std::fabs(p.y) <= 1.5f && std::fabs(p.z) <= 2.5f);
        EXPECT_NEAR(glm::length(Utils::RandomRotation()), 1.f, 1e-5f);
    }
    engine::Random::Seed(11);
    const Vec3 first = Utils::RandomVector3(0, 1);
    engine::Random::Seed(11);
    // Drawn in three separate statements because C++ does not fix the order in which function
    // arguments are evaluated. Written inside one call, the numbers could be swapped.
    const float x = engine::Random::Range(0.f, 1.f);
    const float y = engine::Random::Range(0.f, 1.f);
    const float z = engine::Random::Range(0.f, 1.f);
    EXPECT_EQ(first, Vec3(x, y, z)) << "drawn x, y, z in that order";
    engine::Random::Seed(11);
    EXPECT_EQ(Utils::RandomVector2(0, 1), Vec2(x, y));
}

TEST(RandomGeometry, ClosestTransformIsTheEarliestAmongEquals) {
    engine::World world;
    engine::Transform& a = world.CreateObject("A").transform();
    engine::Transform& b = world.CreateObject("B").transform();
    engine::Transform& c = world.CreateObject("C").transform();
    a.SetPosition({2, 0, 0});
    b.SetPosition({-2, 0, 0});
    c.SetPosition({0, 0, 1});
    // Null entries are skipped. Both a and b are 2 away from the origin, so the earlier one wins.
    const std::vector<engine::Transform*> all{&a, nullptr, &b};
    EXPECT_EQ(Utils::GetClosest({0, 0, 0}, all), &a);
    EXPECT_EQ(Utils::GetClosest({-1, 0, 0}, all), &b);
    const std::vector<engine::Transform*> withC{&a, &b, &c};
    EXPECT_EQ(Utils::GetClosest({0, 0, 0}, withC), &c);
    EXPECT_EQ(Utils::GetClosest({0, 0, 0}, {}), nullptr);
}

// ---- B-splines ----

const std::vector<Vec3> kSquare{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};

TEST(BSplines, CyclicQuadraticClosesAndMixesThreePointsWithWeightsSummingToOne) {
    // Four control points with two steps each, plus the closing point, make 9. Index 2 is
    // therefore t = 1, where the curve passes (3.5, 0.5, 0) and not the control point (4, 0, 0).
    const std::vector<Vec3> curve = CurveUtil::GenerateBSpline(kSquare, 2, 2, true);
    ASSERT_EQ(curve.size(), 9u);
    ExpectNear(curve.front(), curve.back());
    // Steps of 0.125 are exact in binary, so the loop really ends on 4. A weight reaches less than
    // 1.5 to each side, so k from -2 to 6 covers the whole range.
    for (float t = 0; t <= 4.f; t += 0.125f) {
        float sum = 0;
        for (int k = -2; k <= 6; ++k)
            sum += CurveUtil::CalculateBasisWeight(static_cast<float>(k), t, 2);
        EXPECT_NEAR(sum, 1.f, 1e-5f) << "t " << t;
    }
    // At a knot the point is 1/8 of each neighbour and 3/4 of its own control point.
    ExpectNear(curve[2], kSquare[0] * 0.125f + kSquare[1] * 0.75f + kSquare[2] * 0.125f);
}

TEST(BSplines, LinearPassesThroughEachControlPoint) {
    // With degree 1 a whole t gives the control point the full weight of 1 and its neighbours 0.
    // Halfway between two points they share it equally.
    for (std::size_t k = 0; k < kSquare.size(); ++k) {
        ExpectNear(CurveUtil::EvaluateSpline(kSquare, static_cast<float>(k), 1, false), kSquare[k]);
    }
    ExpectNear(CurveUtil::EvaluateSpline(kSquare, 0.5f, 1, false), {2, 0, 0});
    EXPECT_FLOAT_EQ(CurveUtil::CalculateBasisWeight1(3, 3), 1.f);
    EXPECT_FLOAT_EQ(CurveUtil::CalculateBasisWeight1(3, 4), 0.f) << "the upper end is outside";
    EXPECT_FLOAT_EQ(CurveUtil::CalculateBasisWeight1(3, 2), 0.f);
}

TEST(BSplines, OpenCurvesAreHeldOnTheirEndPoints) {
    const std::vector<Vec3> curve = CurveUtil::GenerateBSpline(kSquare, 4, 2, false);
    // Four points with four steps each, plus one, make 17. The curve runs from half a knot before
    // the first point to half a knot past the last; there the missing neighbour is replaced by the
    // end point, so both weights of 0.5 fall on the same point.
    ASSERT_EQ(curve.size(), 17u);
    ExpectNear(curve.front(), kSquare.front());
    ExpectNear(curve.back(), {0, 4, 0});  // "t = 3.5: half a knot past the last point"
    // With one control point all weights fall on it and sum to 1, whether the index wraps round or
    // is held at the end.
    ExpectNear(CurveUtil::EvaluateSpline(std::vector<Vec3>{{7, 8, 9}}, 0.3f, 2, false), {7, 8, 9});
    ExpectNear(CurveUtil::EvaluateSpline(std::vector<Vec3>{{7, 8, 9}}, 0.3f, 2, true), {7, 8, 9});
}

TEST(BSplines, WeightsOfTheQuadraticBellAndOtherDegrees) {
    // Up to 0.5 from the centre the weight is 0.75 minus the distance squared; beyond that it is
    // (1.5 - distance) squared over 2. Both give 0.5 where they join, and at distance 1 the result
    // is 0.25 / 2 = 0.125.
    EXPECT_FLOAT_EQ(CurveUtil::CalculateBasisWeight2(0, 0), 0.75f);
    EXPECT_FLOAT_EQ(CurveUtil::CalculateBasisWeight2(0, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(CurveUtil::CalculateBasisWeight2(0, -0.5f), 0.5f);
    EXPECT_FLOAT_EQ(CurveUtil::CalculateBasisWeight2(0, -1.5f), 0.f);
    EXPECT_FLOAT_EQ(CurveUtil::CalculateBasisWeight2(0, 1.5f), 0.f);
    EXPECT_FLOAT_EQ(CurveUtil::CalculateBasisWeight2(0, 1.f), 0.125f);
    // Degree 3 raises no error: the weight is 0, and a curve point made from such weights ends up
    // at the origin.
    EXPECT_FLOAT_EQ(CurveUtil::CalculateBasisWeight(0, 0, 3), 0.f);
    ExpectNear(CurveUtil::EvaluateSpline(kSquare, 1, 3, false),
               {0, 0, 0});  // "no weights, no point"
}

TEST(BSplines, BadArgumentsAreRefused) {
    EXPECT_THROW((void)CurveUtil::GenerateBSpline({}, 2, 2, true), engine::IndexOutOfRangeError);
    EXPECT_THROW((void)CurveUtil::GenerateBSpline(kSquare, 0, 2, true),
                 engine::InvalidArgumentError);
    EXPECT_THROW((void)CurveUtil::EvaluateSpline(kSquare, kNaN, 2, true),
                 engine::InvalidArgumentError);
    // A float this large fits no integer, and converting it to one is undefined in C++, so it has
    // to be refused before an index is taken from it.
    EXPECT_THROW((void)CurveUtil::EvaluateSpline(kSquare, 1e30f, 2, true),
                 engine::InvalidArgumentError);
}

}  // namespace
