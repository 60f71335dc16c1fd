/*
 * Converts between AnimatedProperty values and the names data files use, and edits and measures a
 * clip. SetCurve checks its name against the same table that AnimatedPropertyName reads, so a
 * curve added through it has a known property. Curves pushed straight into the public vector skip
 * that check. Events stay in the order they were added, not in time order.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <array>

#include "engine/core/Errors.h"

namespace engine {

namespace {
// The order must match the AnimatedProperty enumerators, because both lookups cast between index
// and enumerator: index 4 is "rotation.y" and RotationY.
constexpr std::array<const char*, 9> kPropertyNames = {
    "position.x", "position.y", "position.z", "rotation.x", "rotation.y",
    "rotation.z", "scale.x",    "scale.y",    "scale.z",
};
}  // namespace

const char* AnimatedPropertyName(AnimatedProperty property) noexcept {
    return kPropertyNames[static_cast<std::size_t>(property)];
}

bool TryParseAnimatedProperty(std::string_view name, AnimatedProperty& out) noexcept {
    for (std::size_t i = 0; i < kPropertyNames.size(); ++i) {
        if (name == kPropertyNames[i]) {
            out = static_cast<AnimatedProperty>(i);
            return true;
        }
    }
    // `out` keeps its old value here, so callers must test the result before reading it.
    return false;
}

void AnimationClip::SetCurve(std::string path, std::string property, AnimationCurve curve) {
    AnimatedProperty parsed;
    if (!TryParseAnimatedProperty(property, parsed)) {
        throw InvalidArgumentError("AnimationClip::SetCurve: unknown property '" + property +
                                   "' (expected position.x, rotation.y, scale.z, ...)");
    }
    // Path and property together identify a curve; replacing one keeps its place in the list.
    for (TransformCurve& existing : curves) {
        if (existing.path == path && existing.property == property) {
            existing.curve = std::move(curve);
            return;
        }
    }
    curves.push_back(TransformCurve{std::move(path), std::move(property), std::move(curve)});
}

void AnimationClip::AddEvent(float time, std::string functionName, std::string stringParameter) {
    AnimationEvent& event = events.emplace_back();
    event.time = time;
    event.functionName = std::move(functionName);
    event.stringParameter = std::move(stringParameter);
}

float AnimationClip::length() const noexcept {
    float length = 0;
    for (const TransformCurve& curve : curves) length = std::max(length, curve.curve.endTime());
    for (const AnimationEvent& event : events) length = std::max(length, event.time);
    return length;
}

}  // namespace engine
