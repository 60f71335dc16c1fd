#pragma once
// Timed debug lines over the world, seen by every camera (a development aid: unlit, thin, drawn
// after the scene's flat geometry). Headless runs keep and expire them the same way.
#include "engine/core/Math.h"

namespace engine {

class DebugDraw {
public:
    // A line between two world points, shown for `seconds` of scaled game time from now (0 or
    // less: this frame only), in the current world. InvalidOperationError without one.
    static void Line(Vec3 from, Vec3 to, Color color = Color::White(), float seconds = 0);
};

// Gizmos: shapes that components draw to show their settings, drawn as debug lines for this
// frame through a matrix (the shapes' space) in a colour. Without a current world nothing is
// drawn (gizmos show only where the runtime draws them).
class Gizmos {
public:
    [[nodiscard]] static const Mat4& matrix() noexcept;
    static void SetMatrix(const Mat4& matrix) noexcept;
    [[nodiscard]] static Color color() noexcept;
    static void SetColor(Color color) noexcept;
    static void DrawLine(Vec3 from, Vec3 to);
    // The twelve edges of the box of `size` around `center`.
    static void DrawWireCube(Vec3 center, Vec3 size);
};

}  // namespace engine
