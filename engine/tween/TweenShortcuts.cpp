/*
 * Builds tweens over one property of a transform. Two templates do the work: Make for plain tweens
 * and MakePunch for swings, with the property's getter and setter passed as member pointers at
 * compile time. Both capture a handle by value in the callbacks, create the tween through the
 * detail functions, then attach the transform as its target. The public functions choose the
 * accessor pair, the value type and the name passed on as `where`; position and scale tweens also
 * name a channel for direct writes.
 */
#include "engine/tween/TweenShortcuts.h"

namespace engine {
namespace {

// A tween of one transform property, read and written through the transform's own accessors.
template <class T, auto Get, auto Set>
Tween Make(Transform& transform, const T& end, float duration, const char* where,
           detail::TransformChannel channel = detail::TransformChannel::None) {
    using Traits = TweenValueTraits<T>;
    // The callbacks keep this handle by value, so they hold no reference to the caller's
    // transform. Applying a member pointer needs a raw pointer, hence the explicit operator->()
    // calls below.
    const Handle<Transform> handle(transform);
    Tween tween(detail::TweenCreate(
        Traits::type, TweenGetter([handle] { return Traits::Pack((*handle.operator->().*Get)()); }),
        TweenSetter(
            [handle](const TweenValue& v) { (handle.operator->()->*Set)(Traits::Unpack(v)); }),
        Traits::Pack(end), duration, where));
    // Sets the target as well as the channel, so no separate SetTarget is needed. With channel
    // None, values go through the setter above.
    detail::TweenBindTransform(tween.id(), transform, channel);
    return tween;
}

template <class T, auto Get, auto Set>
Tween MakePunch(Transform& transform, Vec3 punch, float duration, int vibrations, float elasticity,
                const char* where) {
    using Traits = TweenValueTraits<T>;
    const Handle<Transform> handle(transform);
    Tween tween(detail::TweenCreatePunch(
        Traits::type, TweenGetter([handle] { return Traits::Pack((*handle.operator->().*Get)()); }),
        TweenSetter(
            [handle](const TweenValue& v) { (handle.operator->()->*Set)(Traits::Unpack(v)); }),
        punch, duration, vibrations, elasticity, where));
    // A punch is rendered through its setter, so it needs the target but no channel.
    tween.SetTarget(transform);
    return tween;
}

}  // namespace

Tween DOMove(Transform& transform, Vec3 end, float duration) {
    return Make<Vec3, &Transform::position, &Transform::SetPosition>(
        transform, end, duration, "DOMove", detail::TransformChannel::Position);
}

Tween DOLocalMove(Transform& transform, Vec3 end, float duration) {
    return Make<Vec3, &Transform::localPosition, &Transform::SetLocalPosition>(
        transform, end, duration, "DOLocalMove", detail::TransformChannel::LocalPosition);
}

Tween DOScale(Transform& transform, Vec3 end, float duration) {
    return Make<Vec3, &Transform::localScale, &Transform::SetLocalScale>(
        transform, end, duration, "DOScale", detail::TransformChannel::LocalScale);
}

Tween DOScale(Transform& transform, float end, float duration) {
    // One factor for all three axes: 2 becomes (2, 2, 2).
    return DOScale(transform, Vec3(end), duration);
}

// Tweening as Vec3 interpolates the three angles separately, so a turn of more than 180 degrees is
// kept; the Quat overload takes the shorter arc instead.
Tween DORotate(Transform& transform, Vec3 endEulerDegrees, float duration) {
    return Make<Vec3, &Transform::eulerAngles, &Transform::SetEulerAngles>(
        transform, endEulerDegrees, duration, "DORotate");
}

Tween DORotate(Transform& transform, Quat end, float duration) {
    return Make<Quat, &Transform::rotation, &Transform::SetRotation>(transform, end, duration,
                                                                     "DORotate");
}

Tween DOLocalRotate(Transform& transform, Vec3 endEulerDegrees, float duration) {
    return Make<Vec3, &Transform::localEulerAngles, &Transform::SetLocalEulerAngles>(
        transform, endEulerDegrees, duration, "DOLocalRotate");
}

Tween DOLocalRotate(Transform& transform, Quat end, float duration) {
    return Make<Quat, &Transform::localRotation, &Transform::SetLocalRotation>(
        transform, end, duration, "DOLocalRotate");
}

Tween DOPunchPosition(Transform& transform, Vec3 punch, float duration, int vibrations,
                      float elasticity, bool snapping) {
    // Works on the local position, so a parent that moves meanwhile carries the punch along.
    return MakePunch<Vec3, &Transform::localPosition, &Transform::SetLocalPosition>(
               transform, punch, duration, vibrations, elasticity, "DOPunchPosition")
        .SetSnapping(snapping);
}

Tween DOPunchScale(Transform& transform, Vec3 punch, float duration, int vibrations,
                   float elasticity) {
    return MakePunch<Vec3, &Transform::localScale, &Transform::SetLocalScale>(
        transform, punch, duration, vibrations, elasticity, "DOPunchScale");
}

Tween DOPunchRotation(Transform& transform, Vec3 punchDegrees, float duration, int vibrations,
                      float elasticity) {
    // The value is a Quat while the punch stays in degrees: the angles are scaled by the wave
    // first and then turned into a rotation, so 90 degrees at wave 0.5 gives 45.
    return MakePunch<Quat, &Transform::localRotation, &Transform::SetLocalRotation>(
        transform, punchDegrees, duration, vibrations, elasticity, "DOPunchRotation");
}

}  // namespace engine
