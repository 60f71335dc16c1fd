#pragma once
// The toolkit's geometry helpers: angles, segments, paths, a winding test, circle points,
// ballistic trajectories, a direction between two touched points, and random vectors, rotations
// and points. Random numbers come from the shared generator (engine::Random), drawn in the order
// each operation states, so a seeded run repeats.
//
// Nothing here logs. Inputs that give no answer get a defined one instead of NaN: segments with
// a NaN end point do not meet, zero-length path segments count as their start point, a path of
// one point has ratio 0. An empty path throws engine::IndexOutOfRangeError where a point of it
// would be read.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Fwd.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/input/Fwd.h"

namespace Olvarn::Utils {

// ---- Angles and numbers ----

// Heading from start to target on the ground plane in degrees, [0, 360): 0 is +z, 90 is +x.
[[nodiscard]] float GetAngleXZ(engine::Vec3 start, engine::Vec3 target) noexcept;
// Heading in the plane in degrees, [0, 360): 0 is +y, 90 is +x.
[[nodiscard]] float GetAngle(engine::Vec2 start, engine::Vec2 target) noexcept;
// value multiplied by itself pow - 1 times, wrapping on overflow; a power of 1 or less gives
// value itself (Pow(5, 0) is 5).
[[nodiscard]] std::int32_t Pow(std::int32_t value, int pow) noexcept;
[[nodiscard]] std::uint64_t Pow(std::uint64_t value, int pow) noexcept;
// clamp(t, 0, 1) * (max - min), rounded half to even; min is not added (Lerp(10, 20, 0.5) is 5).
[[nodiscard]] int Lerp(int min, int max, float t);

// ---- Segments and paths ----

// Whether segment p1-p2 meets segment p3-p4 (touching end points count); `intersection` is the
// meeting point, else zero. Parallel, degenerate or NaN segments never meet.
bool LineSegmentsIntersection(engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3, engine::Vec2 p4,
                              engine::Vec2& intersection) noexcept;
// The same on the (x, z) components; `intersection` is (x, z).
bool LineSegmentsIntersectionXZ(engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 p3, engine::Vec3 p4,
                                engine::Vec2& intersection) noexcept;
// Foot of the perpendicular from p on the infinite line through a and b; the zero vector when
// a and b coincide.
[[nodiscard]] engine::Vec3 PerpendicularFootPoint(engine::Vec3 a, engine::Vec3 b,
                                                  engine::Vec3 p) noexcept;
// The point of segment a-b nearest to p (a itself when the segment is shorter than 0.00001).
[[nodiscard]] engine::Vec3 NearestPointOnLineSegment(engine::Vec3 a, engine::Vec3 b,
                                                     engine::Vec3 p) noexcept;
// Sum of the distances between consecutive points; 0 for fewer than two.
[[nodiscard]] float GetTotalLength(std::span<const engine::Vec3> path) noexcept;
// The point at the fraction clamp(normalized, 0, 1) of the path's length.
[[nodiscard]] engine::Vec3 GetPointOfProgress(std::span<const engine::Vec3> path, float normalized);
// The vertex that starts the segment in which `distance` along the path falls, as (x, y, 0), and
// its index; the last vertex when the path is shorter. A distance of 0 or less gives vertex 0.
[[nodiscard]] engine::Vec3 GetPathPointByDistance(std::span<const engine::Vec2> path,
                                                  float distance, int& index);
// The perpendicular foot on the path's segment lines nearest to `point`, and its fraction of the
// path's length in `ratio` (a foot before a segment's start counts its distance from the start,
// so the ratio can leave [0, 1]). `point` itself for a path without segments.
[[nodiscard]] engine::Vec3 GetPointOnPath(std::span<const engine::Vec3> path, engine::Vec3 point,
                                          float& ratio);
// Whether the polyline through the points winds around the target (signed crossings not 0). The
// last point is not joined to the first: a closed outline repeats its first point at the end.
[[nodiscard]] bool IsSurrounding(std::span<const engine::Vec2> points,
                                 engine::Vec2 target) noexcept;
// `pointCount` points on the unit circle, clockwise from `start` turns, the first and last
// `cycle` turns apart: angle start * 2pi + cycle * 2pi / (pointCount - 1) * i, point (cos, -sin).
// One point lies at `start`; none for a count of 0 or less.
[[nodiscard]] std::vector<engine::Vec2> GetPositionOnCircle(int pointCount, float start,
                                                            float cycle);

// ---- Ballistic trajectories ----

namespace TrajectoryCalculate {
// start + velocity * time + gravity / 2 * gravityScale * time^2.
[[nodiscard]] engine::Vec3 Velocity(engine::Vec3 start, engine::Vec3 velocity, engine::Vec3 gravity,
                                    float gravityScale, float time) noexcept;
// A force acting for one fixed physics step, then free flight: start + force / mass * step *
// time + gravity / 2 * gravityScale * time^2. The step is the current world's fixed delta time.
[[nodiscard]] engine::Vec3 Force(engine::Vec3 start, engine::Vec3 force, float mass,
                                 engine::Vec3 gravity, float gravityScale, float time) noexcept;
}  // namespace TrajectoryCalculate

// ---- Touch direction ----

// Casts a ray through each screen point (pixels) up to `distance` against the mask's layers;
// when both hit, the unit vector from the first hit to the second (zero when they are 0.00001 or
// less apart) and true; otherwise zero and false.
bool TryGetDirectionFromTouch(const engine::Camera& camera, engine::Vec2 fromScreenPoint,
                              engine::Vec2 toScreenPoint, engine::Vec3& direction,
                              engine::LayerMask layerMask, float distance);
// The same with the mask of the named layers (InvalidArgumentError for an unknown name).
bool TryGetDirectionFromTouch(const engine::Camera& camera, engine::Vec2 fromScreenPoint,
                              engine::Vec2 toScreenPoint, engine::Vec3& direction, float distance,
                              std::span<const std::string> layerNames);

// ---- Random geometry ----

// Per axis a random float in [min, max], x, y, z in that order.
[[nodiscard]] engine::Vec3 RandomVector3(engine::Vec3 min, engine::Vec3 max) noexcept;
[[nodiscard]] engine::Vec3 RandomVector3(float min, float max) noexcept;
[[nodiscard]] engine::Vec2 RandomVector2(float min, float max) noexcept;
// center + u * r: u the normalised vector of two random floats in [-100, 100] (x first; zero
// when shorter than 0.00001), r a random float in [0, radius]. Not uniform over the disc.
[[nodiscard]] engine::Vec2 RandomVector2(engine::Vec2 center, float radius) noexcept;
// Per axis a random integer in [min, max), x, y, z in that order.
[[nodiscard]] engine::IVec3 RandomVector3Int(engine::IVec3 min, engine::IVec3 max) noexcept;
[[nodiscard]] engine::IVec2 RandomVector2Int(engine::IVec2 min, engine::IVec2 max) noexcept;
// Per axis a random integer in [0, max).
[[nodiscard]] engine::IVec2 GetRandom(engine::IVec2 max) noexcept;
[[nodiscard]] engine::IVec3 GetRandom(engine::IVec3 max) noexcept;
// The rotation of random Euler angles in [0, 360] (or [min, max]) degrees.
[[nodiscard]] engine::Quat RandomRotation() noexcept;
[[nodiscard]] engine::Quat RandomRotation(float min, float max) noexcept;
// Per axis a random float in [min + exclude, max - exclude], x, y, z in that order.
[[nodiscard]] engine::Vec3 RandomPoint(const engine::Bounds& box,
                                       engine::Vec3 excludeFromEdge) noexcept;
[[nodiscard]] engine::Vec3 RandomPoint(const engine::Bounds& box) noexcept;
// The transform nearest to the point (the earliest among equal distances; empty slots are
// skipped); nullptr when there is none.
[[nodiscard]] engine::Transform* GetClosest(engine::Vec3 worldPoint,
                                            std::span<engine::Transform* const> transforms);

}  // namespace Olvarn::Utils
