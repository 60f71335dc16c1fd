/*
 * Computes headings, segment crossings, nearest points, positions along polylines, launch arcs and
 * random points from the values passed in. The path functions walk consecutive points while adding
 * up segment lengths, and GetPointOfProgress first needs the total from GetTotalLength. Random
 * boxes, rotations and points in bounds all end in RandomVector3 or RandomVector3Int, whose draws
 * advance the shared generator, so the order of calls affects later results. Force and the touch
 * directions also depend on the engine's current state: the world's fixed time step and the
 * physics scene.
 */
#include "src/Toolkit/Core/UtilsGeometry.h"

#include <cmath>
#include <limits>

#include "engine/core/Errors.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/physics/Physics.h"
#include "src/Toolkit/Core/Utils.h"

namespace Olvarn::Utils {
namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kNearZero = 0.00001f;

// Passing dx first makes 0 point along the second axis and lets angles grow towards positive x.
// Negative results are moved up by a full turn: dx = -1, dy = 0 gives -90 and then 270. Equal
// points give 0.
float Heading(float dx, float dy) noexcept {
    const float degrees = std::atan2(dx, dy) * kRadToDeg;
    return degrees < 0 ? degrees + 360.f : degrees;
}

// Multiplies in the unsigned type because overflow there wraps, while signed overflow would be
// undefined. Three to the power 3 runs 3, 9, 27; as a 32-bit signed value, 2 to the power 31 comes
// back as -2147483648.
template <class T>
T WrappingPow(T value, int pow) noexcept {
    using Unsigned = std::make_unsigned_t<T>;
    Unsigned result = static_cast<Unsigned>(value);
    for (int i = 1; i < pow; ++i)
        result = static_cast<Unsigned>(result * static_cast<Unsigned>(value));
    return static_cast<T>(result);
}

// PerpendicularFootPoint answers the world origin for a segment without length, which would
// mislead the distance comparison in GetPointOnPath. Coincident ends therefore yield their own
// position.
engine::Vec3 FootOrStart(engine::Vec3 a, engine::Vec3 b, engine::Vec3 p) noexcept {
    return a == b ? a : PerpendicularFootPoint(a, b, p);
}

}  // namespace

float GetAngleXZ(engine::Vec3 start, engine::Vec3 target) noexcept {
    return Heading(target.x - start.x, target.z - start.z);
}

float GetAngle(engine::Vec2 start, engine::Vec2 target) noexcept {
    return Heading(target.x - start.x, target.y - start.y);
}

std::int32_t Pow(std::int32_t value, int pow) noexcept {
    return WrappingPow(value, pow);
}
std::uint64_t Pow(std::uint64_t value, int pow) noexcept {
    return WrappingPow(value, pow);
}

int Lerp(int min, int max, float t) {
    // The difference wraps like the integers it comes from.
    const auto span = static_cast<std::int32_t>(static_cast<std::uint32_t>(max) -
                                                static_cast<std::uint32_t>(min));
    const float clamped = std::clamp(t, 0.f, 1.f);
    // nearbyint follows the default rounding mode: halves to even.
    return detail::ToInt32(std::nearbyint(clamped / (1.f / static_cast<float>(span))),
                           "Utils::Lerp");
}

bool LineSegmentsIntersection(engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3, engine::Vec2 p4,
                              engine::Vec2& intersection) noexcept {
    // Set before any exit, so a false result always leaves (0, 0) behind.
    intersection = {0, 0};
    const engine::Vec2 d1 = p2 - p1;
    const engine::Vec2 d2 = p4 - p3;
    const float den = d1.x * d2.y - d1.y * d2.x;
    // The cross product of the directions is zero for parallel segments, so collinear ones give
    // false even when they overlap, as does a segment without length.
    if (den == 0) return false;
    const float v = (d1.y * (p3.x - p1.x) - d1.x * (p3.y - p1.y)) / den;
    // Written as "inside" tests so that NaN is outside.
    if (!(v >= 0 && v <= 1)) return false;
    // Here s is the position along p1-p2, and v above is the position along p3-p4; both ends count
    // as inside. For (0,0)-(2,2) against (0,2)-(2,0), den is -8, v and s are both 0.5, and the
    // crossing is (1,1).
    const float s = ((p3.x - p1.x) * d2.y - (p3.y - p1.y) * d2.x) / den;
    if (!(s >= 0 && s <= 1)) return false;
    intersection = p1 + d1 * s;
    return true;
}

bool LineSegmentsIntersectionXZ(engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 p3, engine::Vec3 p4,
                                engine::Vec2& intersection) noexcept {
    return LineSegmentsIntersection(XZtoV2(p1), XZtoV2(p2), XZtoV2(p3), XZtoV2(p4), intersection);
}

engine::Vec3 PerpendicularFootPoint(engine::Vec3 a, engine::Vec3 b, engine::Vec3 p) noexcept {
    const engine::Vec3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    // No positive float lies below the smallest denormal, so this catches only a squared length of
    // zero, before it is divided by.
    if (lengthSquared < std::numeric_limits<float>::denorm_min()) return {0, 0, 0};
    // The factor is not limited to 0..1, so the foot may lie beyond either end: with a = (0,0,0),
    // b = (2,0,0) and p = (5,1,0) it is 10 / 4 = 2.5, giving (5,0,0).
    return a + ab * (glm::dot(ab, p - a) / lengthSquared);
}

engine::Vec3 NearestPointOnLineSegment(engine::Vec3 a, engine::Vec3 b, engine::Vec3 p) noexcept {
    const float length = glm::length(b - a);
    // A segment too short to normalise gets a zero direction, which makes the result a.
    const engine::Vec3 direction = length > kNearZero ? (b - a) / length : engine::Vec3{0, 0, 0};
    // The direction has unit length, so the dot product is a distance from a and can be clamped to
    // the segment. With a = (0,0,0), b = (2,0,0) and p = (5,1,0), 5 is cut to 2 and the result is
    // b.
    return a + direction * std::clamp(glm::dot(p - a, direction), 0.f, length);
}

float GetTotalLength(std::span<const engine::Vec3> path) noexcept {
    float length = 0;
    for (std::size_t i = 1; i < path.size(); ++i) length += glm::distance(path[i - 1], path[i]);
    return length;
}

engine::Vec3 GetPointOfProgress(std::span<const engine::Vec3> path, float normalized) {
    // Progress is measured by length, not by point count. For points at x = 0, 1 and 4, half way
    // is a target of 2: the first segment ends at 1, and the second is entered by (2 - 1) / 3 of
    // its length, giving x = 2.
    const float target = std::clamp(normalized, 0.f, 1.f) * GetTotalLength(path);
    float walked = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const engine::Vec3 a = path[i - 1], b = path[i];
        const float length = glm::distance(a, b);
        if (walked + length >= target) {
            // Repeated points make a segment of length zero, which the next line would divide by.
            if (length == 0) return a;
            return a + (b - a) * std::clamp((target - walked) / length, 0.f, 1.f);
        }
        walked += length;
    }
    // A path of one point never enters the loop and returns that point; an empty one must fail
    // here, before back() is called.
    engine::CheckIndex(0, static_cast<long long>(path.size()), "Utils::GetPointOfProgress");
    return path.back();
}

engine::Vec3 GetPathPointByDistance(std::span<const engine::Vec2> path, float distance,
                                    int& index) {
    // Must come first: an empty path has no last point, and size() - 1 would wrap around.
    engine::CheckIndex(0, static_cast<long long>(path.size()), "Utils::GetPathPointByDistance");
    float walked = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        walked += glm::distance(path[i - 1], path[i]);
        if (walked >= distance) {
            // The result is the point where the reached segment starts, with no interpolation. For
            // points at x = 0, 3 and 6, a distance of 4 gives index 1 and x = 3; a distance past
            // the end gives the last point.
            index = static_cast<int>(i - 1);
            return {path[i - 1], 0};
        }
    }
    index = static_cast<int>(path.size() - 1);
    return {path.back(), 0};
}

engine::Vec3 GetPointOnPath(std::span<const engine::Vec3> path, engine::Vec3 point, float& ratio) {
    engine::Vec3 best = point;
    float bestAlong = 0;
    float walked = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const engine::Vec3 a = path[i - 1], b = path[i];
        const engine::Vec3 foot = FootOrStart(a, b, point);
        // The first foot is taken unconditionally, because best starts as the point itself, at
        // distance zero, which no foot could beat. On a tie the earlier segment stays.
        if (i == 1 || glm::distance(foot, point) < glm::distance(best, point)) {
            best = foot;
            bestAlong = walked + glm::distance(a, foot);
        }
        walked += glm::distance(a, b);
    }
    // For the path (0,0,0), (4,0,0), (4,4,0) and the point (1,2,0), the foot (1,0,0) wins at
    // distance 2 against 3, so the ratio is 1 / 8. A path without length gives 0, and one with
    // fewer than two points returns the given point.
    ratio = walked > 0 ? bestAlong / walked : 0.f;
    return best;
}

bool IsSurrounding(std::span<const engine::Vec2> points, engine::Vec2 target) noexcept {
    int winding = 0;
    // Only consecutive points form edges; the last is not joined to the first, so a closed outline
    // has to repeat its first point at the end.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const engine::Vec2 a = points[i], b = points[i + 1];
        // Each test includes one end in y and leaves out the other, so a vertex shared by two
        // rising edges counts once. Horizontal edges match neither test, which also keeps b.y -
        // a.y below from being zero.
        const bool upward = a.y <= target.y && target.y < b.y;
        const bool downward = target.y < a.y && b.y <= target.y;
        if (!upward && !downward) continue;
        const float x = a.x + (target.y - a.y) / (b.y - a.y) * (b.x - a.x);
        // Only crossings to the right of the target count, rising as +1 and falling as -1. In the
        // square (0,0), (2,0), (2,2), (0,2), (0,0), the target (1,1) meets just the rising edge at
        // x = 2, so the winding is 1.
        if (target.x < x) winding += upward ? 1 : -1;
    }
    return winding != 0;
}

std::vector<engine::Vec2> GetPositionOnCircle(int pointCount, float start, float cycle) {
    std::vector<engine::Vec2> points;
    if (pointCount <= 0) return points;
    points.reserve(static_cast<std::size_t>(pointCount));
    // One point has no spacing (the formula would divide by zero).
    const float step = pointCount > 1 ? cycle * kTwoPi / static_cast<float>(pointCount - 1) : 0.f;
    for (int i = 0; i < pointCount; ++i) {
        // Start and cycle are in whole turns, and both ends of the arc get a point. Five points
        // with start 0 and cycle 1 lie a quarter turn apart, so the last falls on the first; the
        // negated sine puts the second at (0,-1).
        const float angle = start * kTwoPi + step * static_cast<float>(i);
        points.emplace_back(std::cos(angle), -std::sin(angle));
    }
    return points;
}

namespace TrajectoryCalculate {

engine::Vec3 Velocity(engine::Vec3 start, engine::Vec3 velocity, engine::Vec3 gravity,
                      float gravityScale, float time) noexcept {
    // The result is a position, not a speed. Starting at height 0 with upward velocity 10, gravity
    // -10 and scale 1, one second gives 10 - 5 = 5.
    return start + velocity * time + gravity * 0.5f * gravityScale * time * time;
}

engine::Vec3 Force(engine::Vec3 start, engine::Vec3 force, float mass, engine::Vec3 gravity,
                   float gravityScale, float time) noexcept {
    const engine::World* world = engine::World::CurrentOrNull();
    const float step = world ? world->time().fixedDeltaTime : engine::Time{}.fixedDeltaTime;
    // The force counts as acting for one fixed step, which turns it into a starting velocity:
    // force 100 on mass 2 with a step of 0.02 gives 1. With no current world, the step of a
    // default Time is used.
    return Velocity(start, force / mass * step, gravity, gravityScale, time);
}

}  // namespace TrajectoryCalculate

bool TryGetDirectionFromTouch(const engine::Camera& camera, engine::Vec2 fromScreenPoint,
                              engine::Vec2 toScreenPoint, engine::Vec3& direction,
                              engine::LayerMask layerMask, float distance) {
    direction = {0, 0, 0};
    engine::RaycastHit from, to;
    if (!engine::Physics::Raycast(camera.ScreenPointToRay(fromScreenPoint), from, distance,
                                  layerMask))
        return false;
    if (!engine::Physics::Raycast(camera.ScreenPointToRay(toScreenPoint), to, distance, layerMask))
        return false;
    const engine::Vec3 between = to.point - from.point;
    const float length = glm::length(between);
    // Two hits at nearly the same place still return true but leave the direction at zero, so true
    // does not promise a unit vector.
    if (length > kNearZero) direction = between / length;
    return true;
}

bool TryGetDirectionFromTouch(const engine::Camera& camera, engine::Vec2 fromScreenPoint,
                              engine::Vec2 toScreenPoint, engine::Vec3& direction, float distance,
                              std::span<const std::string> layerNames) {
    return TryGetDirectionFromTouch(camera, fromScreenPoint, toScreenPoint, direction,
                                    engine::Layers::Mask(layerNames), distance);
}

engine::Vec3 RandomVector3(engine::Vec3 min, engine::Vec3 max) noexcept {
    // Separate statements: the draws must happen x, y, z in order.
    const float x = engine::Random::Range(min.x, max.x);
    const float y = engine::Random::Range(min.y, max.y);
    const float z = engine::Random::Range(min.z, max.z);
    return {x, y, z};
}
engine::Vec3 RandomVector3(float min, float max) noexcept {
    return RandomVector3(engine::Vec3(min), engine::Vec3(max));
}
engine::Vec2 RandomVector2(float min, float max) noexcept {
    // This takes three draws and drops z, which matters to code that relies on the generator's
    // sequence.
    return engine::Vec2(RandomVector3(min, max));
}

engine::Vec2 RandomVector2(engine::Vec2 center, float radius) noexcept {
    const float x = engine::Random::Range(-100.f, 100.f);
    const float y = engine::Random::Range(-100.f, 100.f);
    const engine::Vec2 raw{x, y};
    const float length = glm::length(raw);
    // A raw vector too short to normalise gives the centre itself, whatever distance is drawn
    // next.
    const engine::Vec2 unit = length > kNearZero ? raw / length : engine::Vec2{0, 0};
    return center + unit * engine::Random::Range(0.f, radius);
}

engine::IVec3 RandomVector3Int(engine::IVec3 min, engine::IVec3 max) noexcept {
    // Integer ranges leave out the maximum, as GetRandomIndex relies on: from 0 to 2 yields 0 or
    // 1.
    const int x = engine::Random::Range(min.x, max.x);
    const int y = engine::Random::Range(min.y, max.y);
    const int z = engine::Random::Range(min.z, max.z);
    return {x, y, z};
}
engine::IVec2 RandomVector2Int(engine::IVec2 min, engine::IVec2 max) noexcept {
    return engine::IVec2(RandomVector3Int({min, 0}, {max, 0}));
}
engine::IVec2 GetRandom(engine::IVec2 max) noexcept {
    return RandomVector2Int({0, 0}, max);
}
engine::IVec3 GetRandom(engine::IVec3 max) noexcept {
    return RandomVector3Int({0, 0, 0}, max);
}

engine::Quat RandomRotation() noexcept {
    return RandomRotation(0.f, 360.f);
}
engine::Quat RandomRotation(float min, float max) noexcept {
    return engine::QuatFromEulerDegrees(RandomVector3(min, max));
}

engine::Vec3 RandomPoint(const engine::Bounds& box, engine::Vec3 excludeFromEdge) noexcept {
    // The margin comes off both sides of each axis: a box from 0 to 10 with a margin of 1 gives 1
    // to 9. A margin above half the size would turn the range around.
    return RandomVector3(box.min() + excludeFromEdge, box.max() - excludeFromEdge);
}
engine::Vec3 RandomPoint(const engine::Bounds& box) noexcept {
    return RandomPoint(box, {0, 0, 0});
}

engine::Transform* GetClosest(engine::Vec3 worldPoint,
                              std::span<engine::Transform* const> transforms) {
    engine::Transform* closest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (engine::Transform* transform : transforms) {
        if (!transform) continue;
        const float distance = glm::distance(transform->position(), worldPoint);
        // The first transform that is not null is accepted whatever its distance, so null comes
        // back only when there is none. Equal distances keep the earlier one.
        if (!closest || distance < best) {
            closest = transform;
            best = distance;
        }
    }
    return closest;
}

}  // namespace Olvarn::Utils
