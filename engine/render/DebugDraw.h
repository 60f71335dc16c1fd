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

}  // namespace engine
