/*
 * Describes to a FieldVisitor how controller data is read and written, and offers helpers for
 * building a controller in code. Visiting starts at AnimatorController and works down through
 * layers, states and transitions to conditions, each type naming its own fields. Enumerations pass
 * through as words by way of the name tables. Nothing here checks that a transition's destination
 * or a condition's parameter exists.
 */
#include "engine/animation/AnimatorController.h"

#include <array>

#include "engine/animation/StateBehaviour.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// Both tables are indexed by the enumerator's numeric value, so their order must follow the enums
// in the header and a new enumerator needs its word here.
constexpr std::array<const char*, 4> kParameterTypeNames = {"Float", "Int", "Bool", "Trigger"};
constexpr std::array<const char*, 6> kConditionModeNames = {"If",   "IfNot",  "Greater",
                                                            "Less", "Equals", "NotEqual"};

// Data files spell enumerations out; an unknown word names the field and the words it accepts.
template <class Enum, std::size_t N>
void VisitEnumAsText(FieldVisitor& v, std::string_view field, Enum& value,
                     const std::array<const char*, N>& names) {
    // Starting from the current value's word serves both directions: a writing visitor reads it,
    // and if a reading visitor leaves the text alone, the loop finds the same value again.
    std::string text = names[static_cast<std::size_t>(value)];
    v(field, text);
    for (std::size_t i = 0; i < N; ++i) {
        if (text == names[i]) {
            value = static_cast<Enum>(i);
            return;
        }
    }
    // Reached only when no word matched; `value` is still unchanged when this throws.
    std::string expected;
    for (const char* name : names) expected += expected.empty() ? name : std::string(", ") + name;
    throw InvalidArgumentError(std::string(field) + ": unknown value '" + text + "' (expected " +
                               expected + ")");
}
}  // namespace

const char* AnimatorParameterTypeName(AnimatorParameterType type) noexcept {
    return kParameterTypeNames[static_cast<std::size_t>(type)];
}

const char* AnimatorConditionModeName(AnimatorConditionMode mode) noexcept {
    return kConditionModeNames[static_cast<std::size_t>(mode)];
}

void AnimatorParameter::VisitFields(FieldVisitor& v) {
    v("name", name);
    VisitEnumAsText(v, "type", type, kParameterTypeNames);
    v("defaultFloat", defaultFloat);
    v("defaultInt", defaultInt);
    v("defaultBool", defaultBool);
}

void AnimatorCondition::VisitFields(FieldVisitor& v) {
    v("parameter", parameter);
    VisitEnumAsText(v, "mode", mode, kConditionModeNames);
    v("threshold", threshold);
}

void AnimatorTransition::VisitFields(FieldVisitor& v) {
    v("destination", destination);
    v("conditions", conditions);
    v("hasExitTime", hasExitTime);
    v("exitTime", exitTime);
    v("duration", duration);
    v("fixedDuration", fixedDuration);
    v("offset", offset);
}

void AnimatorState::VisitFields(FieldVisitor& v) {
    v("name", name);
    v("clip", clip);
    v("speed", speed);
    v("transitions", transitions);
    v("behaviours", behaviours);
}

void AnimatorLayer::VisitFields(FieldVisitor& v) {
    v("name", name);
    v("weight", weight);
    v("defaultState", defaultState);
    v("states", states);
    v("anyStateTransitions", anyStateTransitions);
}

// The reference points into the `layers` vector, so adding another layer, also through AddState,
// can invalidate it.
AnimatorLayer& AnimatorController::AddLayer(std::string name) {
    AnimatorLayer& layer = layers.emplace_back();
    layer.name = std::move(name);
    return layer;
}

AnimatorState& AnimatorController::AddState(std::string name, AnimationClip clip, int layer) {
    // The extra 1 admits the next free index: with 2 layers, 0 to 2 pass, 2 creates a layer, and 3
    // throws.
    CheckIndex(layer, static_cast<long long>(layers.size()) + 1, "AnimatorController::AddState");
    if (layer == static_cast<int>(layers.size())) AddLayer(layer == 0 ? "Base Layer" : "Layer");
    AnimatorState& state = layers[static_cast<std::size_t>(layer)].states.emplace_back();
    state.name = std::move(name);
    state.clip = std::move(clip);
    return state;
}

// Defaults stay at 0 and false; set them on `parameters.back()` afterwards if needed. Names are
// not checked for duplicates.
void AnimatorController::AddParameter(std::string name, AnimatorParameterType type) {
    AnimatorParameter& parameter = parameters.emplace_back();
    parameter.name = std::move(name);
    parameter.type = type;
}

void AnimatorController::VisitFields(FieldVisitor& v) {
    v("parameters", parameters);
    v("layers", layers);
}

}  // namespace engine
