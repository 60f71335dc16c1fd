#pragma once
// Internal to engine/animation: what an animator keeps while it plays its controller (the bound
// curves, the layers' states and cross-fades, the parameters), and the code that advances it.
// Only the module's .cpp files include this header.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace animation_detail {

struct BoundCurve {
    int channel;
    const AnimationCurve* curve;
};

struct StateRuntime {
    std::int32_t hash = 0;
    float clipLength = 0;  // seconds of the clip's keys
    float duration = 1;    // the length normalised time is measured in
    bool loop = false;
    std::vector<BoundCurve> curves;
    std::vector<int> transitionTargets;  // per transition: destination state, -1 when unknown
};

struct LayerRuntime {
    std::vector<StateRuntime> states;
    std::vector<int> anyTargets;
    int current = -1;
    float time = 0;  // seconds in the current state (speed applied)
    int next = -1;   // cross-fade destination
    float nextTime = 0;
    float elapsed = 0;          // seconds of the cross-fade so far
    float duration = 0;         // seconds of the whole cross-fade
    bool enterPending = false;  // the default state has not been entered yet
    float weight = 1;
    std::uint32_t serial = 0;  // changes with every change of state
};

struct TargetRuntime {
    std::string path;
    Handle<Transform> transform;
    std::uint8_t groups = 0;  // bit 0 position, 1 rotation, 2 scale
    Vec3 values[3]{};
    bool wroteRotation = false;
    Quat writtenRotation{1, 0, 0, 0};
    Vec3 writtenEuler{0, 0, 0};
};

struct ChannelRuntime {
    int target;
    int group;
    int axis;
    float rest;  // the value when the target was found, shown while no playing state drives it
};

struct ParameterRuntime {
    std::int32_t hash;
    AnimatorParameterType type;
    float floatValue;
    std::int32_t intValue;
    bool boolValue;
};

}  // namespace animation_detail

// Marks the span in which behaviours or event receivers run: they must not rebind the animator
// whose data they are called from.
struct UserCode {
    explicit UserCode(Animator& a) : animator(a) { ++animator._userCodeDepthInternal; }
    ~UserCode() { --animator._userCodeDepthInternal; }
    UserCode(const UserCode&) = delete;
    UserCode& operator=(const UserCode&) = delete;
    Animator& animator;
};

struct AnimatorRuntime {
    using BoundCurve = animation_detail::BoundCurve;
    using StateRuntime = animation_detail::StateRuntime;
    using LayerRuntime = animation_detail::LayerRuntime;
    using TargetRuntime = animation_detail::TargetRuntime;
    using ChannelRuntime = animation_detail::ChannelRuntime;
    using ParameterRuntime = animation_detail::ParameterRuntime;

    Animator& animator;
    // Keeps the shared controller that the bound curves point into.
    std::shared_ptr<AnimatorControllerAsset> asset;
    std::vector<LayerRuntime> layers;
    std::vector<TargetRuntime> targets;
    std::vector<ChannelRuntime> channels;
    std::vector<ParameterRuntime> parameters;
    // Per-update scratch, sized once at binding.
    std::vector<float> out;
    std::vector<float> layerValues;
    std::vector<std::uint8_t> touched;

    explicit AnimatorRuntime(Animator& owner);

    std::string Where() const { return Str("Animator on '", animator.sceneObject().name(), "'"); }
    const AnimatorController& controller() const {
        return asset ? asset->controller : animator._controller;
    }
    const AnimatorState& StateData(int layer, int state) const {
        return controller()
            .layers[static_cast<std::size_t>(layer)]
            .states[static_cast<std::size_t>(state)];
    }
    LayerRuntime& Layer(int layer) { return layers[static_cast<std::size_t>(layer)]; }
    StateRuntime& State(int layer, int state) {
        return Layer(layer).states[static_cast<std::size_t>(state)];
    }

    // --- Binding ---
    int TargetFor(const std::string& path);
    int ChannelFor(int target, AnimatedProperty property);
    static int FindState(const AnimatorLayer& layer, const std::string& name);
    int TransitionTarget(const AnimatorLayer& layer, const AnimatorTransition& transition,
                         const std::string& from);
    void Bind();
    void ResolveTargets();

    // --- States ---
    AnimatorStateInfo Info(int layer, int state, float time);
    enum class Hook { Enter, Update, Exit };

    // Runs the state's behaviours; false when the animator was destroyed meanwhile.
    bool RunBehaviours(int layer, int state, float time, Hook hook);
    void CancelTransition(int layer);
    void CompleteTransition(int layer);
    void Switch(int layer, int state, float time);
    void StartCrossFade(int layer, int state, float seconds, float offset, float fadeTime);

    // The layer that has the state (`layer` -1: the first one), or -1 after a warning.
    int FindLayerState(int layer, std::int32_t hash, int& state, const char* operation);

    // --- Parameters ---
    ParameterRuntime* FindParameter(std::int32_t id);
    bool ConditionsHold(const AnimatorTransition& transition, float normalizedTime);
    void ConsumeTriggers(const AnimatorTransition& transition);
    void TakeTransition(int layer, const AnimatorTransition& transition, int target);
    void CheckTransitions(int layer);

    // --- Events ---
    // Fires the events of the state passed over [from, to) (seconds of state time; a clip's
    // last instant counts when a one-shot clip reaches its end). False when the layer changed
    // state or the animator was destroyed, so the caller stops.
    bool FireEvents(int layer, int state, float from, float to);

    // --- Update ---
    // False when the animator was destroyed.
    bool UpdateLayer(int layer, float delta);
    float ClipTime(const StateRuntime& state, float time) const;
    void ReadPose();
    void SampleInto(const StateRuntime& state, float time, float fade, std::uint8_t bit);
    void EvaluatePose();
    void WritePose();
    void Update(float delta);
};

}  // namespace engine
