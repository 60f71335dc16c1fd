/*
 * Reads, writes and blends a transform's position, rotation and scale as one value. The tween
 * functions sample the current pose first, then pass it with the target to one shared tween. Each
 * update blends those two stored records rather than the transform's present state, so rounding
 * errors do not build up from one update to the next.
 */
#include "src/Toolkit/Core/PRS.h"

#include <algorithm>

namespace Olvarn {
namespace {

// A quaternion and its negative are the same rotation, so a negative dot product is turned
// positive by flipping b, which selects the shorter arc. The blend falls below unit length and
// must be rescaled: halfway between rotations 90 degrees apart it is about 0.924 long.
engine::Quat NormalisedLerp(engine::Quat a, engine::Quat b, float u) {
    if (glm::dot(a, b) < 0) b = -b;
    return glm::normalize(a * (1 - u) + b * u);
}

// A pose tween: the whole pose is recomputed from the two records at every update, so one tween
// moves position, rotation and scale together.
engine::Tween PoseTween(engine::Transform& transform, const PRS& from, const PRS& to,
                        float duration, bool world) {
    // The closure runs after this call has returned, so it keeps a handle and copies of both
    // records instead of references to the arguments.
    const engine::Handle<engine::Transform> handle(transform);
    auto apply = [handle, from, to, world](float fraction) {
        const PRS pose = PRS::Lerp(from, to, fraction);
        if (world) {
            pose.SetWorld(*handle);
        } else {
            pose.SetLocal(*handle);
        }
    };
    static_assert(engine::TweenSetter::kFitsInline<decltype(apply)>,
                  "a pose tween must not allocate");
    // The getter can return a constant because only the fraction is tweened; the starting pose is
    // already in the closure.
    return engine::To([] { return 0.f; }, std::move(apply), 1.f, duration);
}

}  // namespace

void PRS::SetLocal(engine::Transform& transform) const {
    transform.SetLocalPosition(position);
    transform.SetLocalRotation(rotation);
    transform.SetLocalScale(scale);
}

void PRS::SetWorld(engine::Transform& transform) const {
    transform.SetPosition(position);
    transform.SetRotation(rotation);
    transform.SetLocalScale(scale);
}

PRS PRS::Lerp(const PRS& a, const PRS& b, float t) {
    const float u = t < 0 ? 0.f : std::min(t, 1.f);
    return {glm::mix(a.position, b.position, u), NormalisedLerp(a.rotation, b.rotation, u),
            glm::mix(a.scale, b.scale, u)};
}

void PRS::VisitFields(engine::FieldVisitor& visitor) {
    visitor("position", position);
    visitor("rotation", rotation);
    visitor("scale", scale);
}

NullablePRS::NullablePRS(std::optional<engine::Vec3> position, std::optional<engine::Quat> rotation,
                         std::optional<engine::Vec3> scale)
    : _position(position), _rotation(rotation), _scale(scale) {}

// Parts not given stay empty, so Set skips them; the longer constructors build on this one.
NullablePRS::NullablePRS(engine::Vec3 position) : _position(position) {}

NullablePRS::NullablePRS(engine::Vec3 position, engine::Quat rotation) : NullablePRS(position) {
    _rotation = rotation;
}

NullablePRS::NullablePRS(engine::Vec3 position, engine::Quat rotation, engine::Vec3 scale)
    : NullablePRS(position, rotation) {
    _scale = scale;
}

void NullablePRS::Set(engine::Transform& transform) const {
    if (_position) transform.SetPosition(*_position);
    if (_rotation) transform.SetRotation(*_rotation);
    if (_scale) transform.SetLocalScale(*_scale);
}

PRS PRSExtensions::GetLocalPRS(const engine::Transform& transform) {
    return {transform.localPosition(), transform.localRotation(), transform.localScale()};
}

PRS PRSExtensions::GetWorldPRS(const engine::Transform& transform) {
    return {transform.position(), transform.rotation(), transform.localScale()};
}

engine::Tween PRSExtensions::DOLocalPRS(engine::Transform& transform, const PRS& to,
                                        float duration) {
    return PoseTween(transform, GetLocalPRS(transform), to, duration, false);
}

engine::Tween PRSExtensions::DOWorldPRS(engine::Transform& transform, const PRS& to,
                                        float duration) {
    // The sampling and the flag must agree: a local record written as world values would make a
    // child of a moved parent jump at the first update.
    return PoseTween(transform, GetWorldPRS(transform), to, duration, true);
}

}  // namespace Olvarn
