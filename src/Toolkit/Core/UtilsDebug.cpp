/*
 * Reduces each debug shape to single line segments and sends them either to the gizmo drawer or,
 * in the Debug namespace, to timed debug lines. Polyline does the walking for the point lists and
 * leaves the drawing to the callable it is given. The rotated cube is the exception: it is drawn
 * through the shared gizmo matrix, which it borrows and puts back.
 */
#include "src/Toolkit/Core/UtilsDebug.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/DebugDraw.h"

namespace Olvarn::Utils {
namespace {

// Consecutive points joined, and the last back to the first when `closed`, through `line`.
template <class Point, class Line>
void Polyline(std::span<const Point> points, bool closed, Line line) {
    // Starting at 1 lets an empty list or a single point draw nothing, with no size() - 1 to wrap
    // around.
    for (std::size_t i = 1; i < points.size(); ++i) line(points[i - 1], points[i]);
    // Three points give 0-1, 1-2 and then 2-0; two points give the same segment again, backwards.
    if (closed && points.size() > 1) line(points.back(), points.front());
}

void GizmoLine(engine::Vec3 from, engine::Vec3 to) {
    engine::Gizmos::DrawLine(from, to);
}

}  // namespace

void DrawGizmosWireCubeWithRotate(engine::Vec3 center, engine::Quat rotation, engine::Vec3 size) {
    const engine::Mat4 previous = engine::Gizmos::matrix();
    // The rotation applies first and the translation second, so a cube drawn at the origin turns
    // about its own centre. This replaces the current matrix instead of combining with it.
    engine::Gizmos::SetMatrix(glm::translate(engine::Mat4(1), center) * glm::mat4_cast(rotation));
    engine::Gizmos::DrawWireCube({0, 0, 0}, size);
    engine::Gizmos::SetMatrix(previous);
}

void DrawWireFrame(std::span<const engine::Vec3> points) {
    Polyline(points, true, GizmoLine);
}

void DrawGizmosCross(const engine::Bounds& box) {
    const engine::Vec3 min = box.min(), max = box.max();
    GizmoLine(min, max);
    GizmoLine({min.x, max.y, min.z}, {max.x, min.y, max.z});
}

void DrawGizmosPoint(engine::Vec3 point, float extents) {
    for (int axis = 0; axis < 3; ++axis) {
        engine::Vec3 reach{0, 0, 0};
        reach[axis] = extents;
        GizmoLine(point - reach, point + reach);
    }
}

void DrawLineGizmos(std::span<const engine::Vec2> points) {
    Polyline(points, false, [](engine::Vec2 a, engine::Vec2 b) { GizmoLine({a, 0}, {b, 0}); });
}
void DrawLineGizmos(std::span<const engine::Vec3> points) {
    Polyline(points, false, GizmoLine);
}

namespace Debug {

void DrawLines(engine::Color color, float duration, std::span<const engine::Vec3> points) {
    Polyline(points, true, [&](engine::Vec3 a, engine::Vec3 b) {
        engine::DebugDraw::Line(a, b, color, duration);
    });
}

void DrawCross(engine::Vec3 center, engine::Vec3 size, engine::Color color, float duration) {
    for (int axis = 0; axis < 3; ++axis) {
        engine::Vec3 half{0, 0, 0};
        // Size is a full length here, unlike the reach in DrawGizmosPoint: a size.x of 4 draws
        // from 2 before the centre to 2 after it.
        half[axis] = size[axis] * 0.5f;
        engine::DebugDraw::Line(center - half, center + half, color, duration);
    }
}

}  // namespace Debug
}  // namespace Olvarn::Utils
