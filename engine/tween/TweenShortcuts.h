#pragma once
// Ready-made tweens of a transform. Each takes the transform as its target, so
// KillTweensOf(transform) stops it and destroying the object kills it quietly. Durations are in
// seconds (InvalidArgumentError when negative); start values are read when the tween starts.
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace engine {

// World position.
Tween DOMove(Transform& transform, Vec3 end, float duration);
// Local position.
Tween DOLocalMove(Transform& transform, Vec3 end, float duration);

// Local scale, per axis or the same on every axis.
Tween DOScale(Transform& transform, Vec3 end, float duration);
Tween DOScale(Transform& transform, float end, float duration);

// World rotation to Euler angles in degrees: the angles themselves are tweened, so (0, 360, 0)
// from (0, 0, 0) turns once around y.
Tween DORotate(Transform& transform, Vec3 endEulerDegrees, float duration);
// World rotation to a quaternion, along the shorter arc.
Tween DORotate(Transform& transform, Quat end, float duration);
// Local rotation, the same two ways.
Tween DOLocalRotate(Transform& transform, Vec3 endEulerDegrees, float duration);
Tween DOLocalRotate(Transform& transform, Quat end, float duration);

// Punches: the value swings out by `punch` and back `vibrations` times (at least 1, else
// InvalidArgumentError), each swing smaller, ending exactly where it started. `elasticity` in
// [0, 1] (clamped) is how far the swings go past the start on the other side: 0 never passes it,
// 1 swings as far back as forth. The easing maps time onto that motion.
// Local position.
Tween DOPunchPosition(Transform& transform, Vec3 punch, float duration, int vibrations = 10,
                      float elasticity = 1, bool snapping = false);
// Local scale.
Tween DOPunchScale(Transform& transform, Vec3 punch, float duration, int vibrations = 10,
                   float elasticity = 1);
// Local rotation, `punch` in Euler degrees applied after the start rotation.
Tween DOPunchRotation(Transform& transform, Vec3 punchDegrees, float duration, int vibrations = 10,
                      float elasticity = 1);

}  // namespace engine
