#pragma once
// The toolkit's debug drawing: gizmo shapes (drawn where the runtime shows gizmos: as this
// frame's debug lines, through engine::Gizmos' matrix and colour) and timed debug lines.
#include <span>

#include "engine/core/Bounds.h"
#include "engine/core/Math.h"

namespace Olvarn::Utils {

// A wire cube of that pose and size; the gizmo matrix is restored afterwards.
void DrawGizmosWireCubeWithRotate(engine::Vec3 center, engine::Quat rotation, engine::Vec3 size);
// Lines between consecutive points and from the last back to the first.
void DrawWireFrame(std::span<const engine::Vec3> points);
// The box's two diagonals: min to max, and (min.x, max.y, min.z) to (max.x, min.y, max.z).
void DrawGizmosCross(const engine::Bounds& box);
// Three lines through the point along the axes, each reaching `extents` to either side.
void DrawGizmosPoint(engine::Vec3 point, float extents);
// Lines between consecutive points (2-float points at z = 0); not closed.
void DrawLineGizmos(std::span<const engine::Vec2> points);
void DrawLineGizmos(std::span<const engine::Vec3> points);

namespace Debug {
// Timed debug lines between consecutive points and from the last back to the first.
void DrawLines(engine::Color color, float duration, std::span<const engine::Vec3> points);
// Three timed lines through the centre along x, y and z, of lengths size.x, size.y and size.z.
void DrawCross(engine::Vec3 center, engine::Vec3 size, engine::Color color, float duration);
}  // namespace Debug

}  // namespace Olvarn::Utils
