#pragma once
// What an animator plays: parameters, and layers of named states with their clips and the
// transitions between them. Plain data saved on the Animator (field "_controller"), so a template
// carries it:
//
//   "_controller": {
//     "parameters": [{"name": "speed", "type": "Float"}, {"name": "jump", "type": "Trigger"}],
//     "layers": [{"name": "Base", "defaultState": "Idle", "states": [
//       {"name": "Idle", "clip": {...}, "transitions": [
//         {"destination": "Move", "duration": 0.1,
//          "conditions": [{"parameter": "speed", "mode": "Greater", "threshold": 0.1}]}]},
//       {"name": "Move", "clip": {...}}]}]}
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Fwd.h"
#include "engine/core/Object.h"

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
// Data files name the type: "Float", "Int", "Bool", "Trigger".
[[nodiscard]] const char* AnimatorParameterTypeName(AnimatorParameterType type) noexcept;

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    std::int32_t defaultInt = 0;
    bool defaultBool = false;

    void VisitFields(FieldVisitor& v);
};

// If / IfNot test a bool or trigger; Greater / Less a float or int; Equals / NotEqual an int.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
[[nodiscard]] const char* AnimatorConditionModeName(AnimatorConditionMode mode) noexcept;

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;

    void VisitFields(FieldVisitor& v);
};

// Taken when every condition holds and, with `hasExitTime`, once the source state's normalised
// time has reached `exitTime`. A transition needs a condition or an exit time. Triggers that a
// taken transition tests are reset.
struct AnimatorTransition {
    std::string destination;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalised time of the source state
    // Cross-fade length: seconds with `fixedDuration`, else normalised to the source's length.
    float duration = 0;
    bool fixedDuration = false;
    float offset = 0;  // normalised start time in the destination

    void VisitFields(FieldVisitor& v);
};

struct AnimatorState {
    std::string name;
    AnimationClip clip;
    float speed = 1;
    std::vector<AnimatorTransition> transitions;
    // Called when the state is entered, updated and left (components implementing
    // StateBehaviour, usually on the animator's object).
    std::vector<Handle<StateBehaviour>> behaviours;

    void VisitFields(FieldVisitor& v);
};

struct AnimatorLayer {
    std::string name = "Base Layer";
    float weight = 1;          // layer 0 always counts fully
    std::string defaultState;  // "" : the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;  // tested from whatever state plays

    void VisitFields(FieldVisitor& v);
};

struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    // Adds a layer; the first one is layer 0.
    AnimatorLayer& AddLayer(std::string name);
    // Adds a state to layer `layer` (created when it is the next index). IndexOutOfRangeError.
    // The reference lasts until the next state is added to that layer.
    AnimatorState& AddState(std::string name, AnimationClip clip = {}, int layer = 0);
    void AddParameter(std::string name, AnimatorParameterType type);

    void VisitFields(FieldVisitor& v);
};

}  // namespace engine
