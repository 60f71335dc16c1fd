#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "engine/animation/StateBehaviour.h"
#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

// Keeps the enabled animators and advances them in the animator phase.
class AnimatorSystem final : public WorldSystem {
public:
    explicit AnimatorSystem(World& world) : _world(world) {
        world.AddFrameStep(FramePhase::Animators, [this] { Step(); });
    }

    void Add(Animator& animator) {
        if (animator._systemIndexInternal >= 0) return;
        animator._systemIndexInternal = static_cast<std::int32_t>(_animators.size());
        _animators.push_back(&animator);
    }
    void Remove(Animator& animator) {
        if (animator._systemIndexInternal < 0) return;
        _animators[static_cast<std::size_t>(animator._systemIndexInternal)] = nullptr;
        animator._systemIndexInternal = -1;
        _holes = true;
    }

private:
    void Step() {
        const Time& time = _world.time();
        // Animators enabled during the step wait for the next frame.
        const std::size_t count = _animators.size();
        for (std::size_t i = 0; i < count; ++i) {
            Animator* animator = _animators[i];
            if (!animator) continue;
            const float delta = animator->updateMode() == AnimatorUpdateMode::UnscaledTime
                                    ? time.unscaledDeltaTime
                                    : time.deltaTime;
            GuardedCall(animator, [&] { animator->Update(delta); });
        }
        if (!_holes) return;
        std::size_t kept = 0;
        for (Animator* animator : _animators) {
            if (!animator) continue;
            animator->_systemIndexInternal = static_cast<std::int32_t>(kept);
            _animators[kept++] = animator;
        }
        _animators.resize(kept);
        _holes = false;
    }

    World& _world;
    std::vector<Animator*> _animators;
    bool _holes = false;
};

namespace {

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

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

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

    explicit AnimatorRuntime(Animator& owner) : animator(owner), asset(owner._controllerAsset) {
        Bind();
    }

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

    int TargetFor(const std::string& path) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (targets[i].path == path) return static_cast<int>(i);
        }
        targets.push_back(TargetRuntime{path, {}, 0, {}, false, {1, 0, 0, 0}, {0, 0, 0}});
        return static_cast<int>(targets.size() - 1);
    }

    int ChannelFor(int target, AnimatedProperty property) {
        const int group = static_cast<int>(property) / 3;
        const int axis = static_cast<int>(property) % 3;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            const ChannelRuntime& c = channels[i];
            if (c.target == target && c.group == group && c.axis == axis)
                return static_cast<int>(i);
        }
        channels.push_back(ChannelRuntime{target, group, axis, 0});
        targets[static_cast<std::size_t>(target)].groups |= static_cast<std::uint8_t>(1 << group);
        return static_cast<int>(channels.size() - 1);
    }

    static int FindState(const AnimatorLayer& layer, const std::string& name) {
        for (std::size_t i = 0; i < layer.states.size(); ++i) {
            if (layer.states[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }

    int TransitionTarget(const AnimatorLayer& layer, const AnimatorTransition& transition,
                         const std::string& from) {
        const int target = FindState(layer, transition.destination);
        if (target < 0) {
            LogError(Str(Where(), ": layer '", layer.name, "': transition from ", from,
                         " leads to unknown state '", transition.destination, "'"));
        }
        return target;
    }

    void Bind() {
        const AnimatorController& data = controller();
        parameters.clear();
        for (const AnimatorParameter& p : data.parameters) {
            parameters.push_back(ParameterRuntime{Animator::StringToHash(p.name), p.type,
                                                  p.defaultFloat, p.defaultInt, p.defaultBool});
        }
        layers.clear();
        targets.clear();
        channels.clear();
        for (const AnimatorLayer& layerData : data.layers) {
            LayerRuntime& layer = layers.emplace_back();
            layer.weight = std::clamp(layerData.weight, 0.f, 1.f);
            for (const AnimatorState& stateData : layerData.states) {
                StateRuntime& state = layer.states.emplace_back();
                state.hash = Animator::StringToHash(stateData.name);
                state.clipLength = stateData.clip.length();
                state.duration = state.clipLength > 0 ? state.clipLength : 1.f;
                state.loop = stateData.clip.loop;
                for (const TransformCurve& curve : stateData.clip.curves) {
                    AnimatedProperty property;
                    if (!TryParseAnimatedProperty(curve.property, property)) {
                        LogError(Str(Where(), ": state '", stateData.name, "': curve on '",
                                     curve.path, "' has unknown property '", curve.property,
                                     "' (expected position.x, rotation.y, scale.z, ...)"));
                        continue;
                    }
                    state.curves.push_back(
                        BoundCurve{ChannelFor(TargetFor(curve.path), property), &curve.curve});
                }
                for (const AnimatorTransition& transition : stateData.transitions) {
                    state.transitionTargets.push_back(
                        TransitionTarget(layerData, transition, Str("'", stateData.name, "'")));
                }
            }
            for (const AnimatorTransition& transition : layerData.anyStateTransitions) {
                layer.anyTargets.push_back(TransitionTarget(layerData, transition, "any state"));
            }
            if (!layerData.states.empty()) {
                int entry = 0;
                if (!layerData.defaultState.empty()) {
                    entry = FindState(layerData, layerData.defaultState);
                    if (entry < 0) {
                        LogWarning(Str(Where(), ": layer '", layerData.name,
                                       "': unknown default state '", layerData.defaultState,
                                       "'; starting in '", layerData.states.front().name, "'"));
                        entry = 0;
                    }
                }
                layer.current = entry;
                layer.enterPending = true;
            }
        }
        out.assign(channels.size(), 0.f);
        layerValues.assign(channels.size(), 0.f);
        touched.assign(channels.size(), 0);
        ResolveTargets();
    }

    void ResolveTargets() {
        for (std::size_t t = 0; t < targets.size(); ++t) {
            TargetRuntime& target = targets[t];
            if (target.transform.IsAlive()) continue;
            Transform& root = animator.transform();
            Transform* found = target.path.empty() ? &root : root.Find(target.path);
            target.transform = found;
            target.wroteRotation = false;
            if (!found) continue;
            const Vec3 rest[3] = {found->localPosition(),
                                  EulerDegreesFromQuat(found->localRotation()),
                                  found->localScale()};
            for (ChannelRuntime& channel : channels) {
                if (channel.target == static_cast<int>(t))
                    channel.rest = rest[channel.group][channel.axis];
            }
        }
    }

    // --- States ---

    AnimatorStateInfo Info(int layer, int state, float time) {
        const StateRuntime& s = State(layer, state);
        AnimatorStateInfo info;
        info.nameHash = s.hash;
        info.normalizedTime = time / s.duration;
        info.length = s.duration;
        info.speed = StateData(layer, state).speed;
        info.loop = s.loop;
        return info;
    }

    enum class Hook { Enter, Update, Exit };

    // Runs the state's behaviours; false when the animator was destroyed meanwhile.
    bool RunBehaviours(int layer, int state, float time, Hook hook) {
        const AnimatorStateInfo info = Info(layer, state, time);
        const auto& behaviours = StateData(layer, state).behaviours;
        for (std::size_t i = 0; i < behaviours.size(); ++i) {
            StateBehaviour* behaviour = behaviours[i].get();
            if (!behaviour) continue;
            const UserCode running(animator);
            GuardedCall(dynamic_cast<const Component*>(behaviour), [&] {
                switch (hook) {
                    case Hook::Enter:
                        behaviour->OnStateEnter(animator, info, layer);
                        break;
                    case Hook::Update:
                        behaviour->OnStateUpdate(animator, info, layer);
                        break;
                    case Hook::Exit:
                        behaviour->OnStateExit(animator, info, layer);
                        break;
                }
            });
            if (animator.IsDestroyed()) return false;
        }
        return true;
    }

    void CancelTransition(int layer) {
        LayerRuntime& l = Layer(layer);
        if (l.next < 0) return;
        const int next = l.next;
        const float nextTime = l.nextTime;
        l.next = -1;
        ++l.serial;
        RunBehaviours(layer, next, nextTime, Hook::Exit);
    }

    void CompleteTransition(int layer) {
        LayerRuntime& l = Layer(layer);
        const int old = l.current;
        const float oldTime = l.time;
        l.current = l.next;
        l.time = l.nextTime;
        l.next = -1;
        ++l.serial;
        RunBehaviours(layer, old, oldTime, Hook::Exit);
    }

    void Switch(int layer, int state, float time) {
        CancelTransition(layer);
        if (animator.IsDestroyed()) return;
        LayerRuntime& l = Layer(layer);
        const int old = l.current;
        const float oldTime = l.time;
        const bool oldEntered = !l.enterPending;
        l.current = state;
        l.time = time;
        l.enterPending = false;
        ++l.serial;
        if (old >= 0 && oldEntered && !RunBehaviours(layer, old, oldTime, Hook::Exit)) return;
        RunBehaviours(layer, state, time, Hook::Enter);
    }

    void StartCrossFade(int layer, int state, float seconds, float offset, float fadeTime) {
        LayerRuntime& l = Layer(layer);
        if (l.next >= 0) {
            // Settle the running fade on whichever state weighs more.
            if (l.elapsed >= 0.5f * l.duration) {
                CompleteTransition(layer);
            } else {
                CancelTransition(layer);
            }
            if (animator.IsDestroyed()) return;
        }
        const float destinationTime = offset * State(layer, state).duration;
        if (!(seconds > 0) || l.current < 0) {
            Switch(layer, state, destinationTime);
            return;
        }
        if (l.enterPending) {
            l.enterPending = false;
            if (!RunBehaviours(layer, l.current, l.time, Hook::Enter)) return;
        }
        l.next = state;
        l.nextTime = destinationTime;
        l.duration = seconds;
        l.elapsed = std::clamp(fadeTime, 0.f, 1.f) * seconds;
        ++l.serial;
        RunBehaviours(layer, state, destinationTime, Hook::Enter);
    }

    // The layer that has the state (`layer` -1: the first one), or -1 after a warning.
    int FindLayerState(int layer, std::int32_t hash, int& state, const char* operation) {
        const int first = layer < 0 ? 0 : layer;
        const int last = layer < 0 ? static_cast<int>(layers.size()) - 1 : layer;
        if (layer >= static_cast<int>(layers.size())) {
            LogWarning(Str(operation, ": ", Where(), " has no layer ", layer));
            return -1;
        }
        for (int l = first; l <= last; ++l) {
            const auto& states = Layer(l).states;
            for (std::size_t s = 0; s < states.size(); ++s) {
                if (states[s].hash == hash) {
                    state = static_cast<int>(s);
                    return l;
                }
            }
        }
        return -1;
    }

    // --- Parameters ---

    ParameterRuntime* FindParameter(std::int32_t id) {
        for (ParameterRuntime& p : parameters) {
            if (p.hash == id) return &p;
        }
        return nullptr;
    }

    bool ConditionsHold(const AnimatorTransition& transition, float normalizedTime) {
        if (transition.conditions.empty() && !transition.hasExitTime) return false;
        if (transition.hasExitTime && normalizedTime < transition.exitTime) return false;
        for (const AnimatorCondition& condition : transition.conditions) {
            const ParameterRuntime* p = FindParameter(Animator::StringToHash(condition.parameter));
            if (!p) return false;
            const float number = p->type == AnimatorParameterType::Float
                                     ? p->floatValue
                                     : static_cast<float>(p->intValue);
            bool holds = false;
            switch (condition.mode) {
                case AnimatorConditionMode::If:
                    holds = p->boolValue;
                    break;
                case AnimatorConditionMode::IfNot:
                    holds = !p->boolValue;
                    break;
                case AnimatorConditionMode::Greater:
                    holds = number > condition.threshold;
                    break;
                case AnimatorConditionMode::Less:
                    holds = number < condition.threshold;
                    break;
                case AnimatorConditionMode::Equals:
                    holds = number == condition.threshold;
                    break;
                case AnimatorConditionMode::NotEqual:
                    holds = number != condition.threshold;
                    break;
            }
            if (!holds) return false;
        }
        return true;
    }

    void ConsumeTriggers(const AnimatorTransition& transition) {
        for (const AnimatorCondition& condition : transition.conditions) {
            ParameterRuntime* p = FindParameter(Animator::StringToHash(condition.parameter));
            if (p && p->type == AnimatorParameterType::Trigger) p->boolValue = false;
        }
    }

    void TakeTransition(int layer, const AnimatorTransition& transition, int target) {
        ConsumeTriggers(transition);
        LayerRuntime& l = Layer(layer);
        const float seconds = transition.fixedDuration
                                  ? transition.duration
                                  : transition.duration * State(layer, l.current).duration;
        StartCrossFade(layer, target, seconds, transition.offset, 0);
    }

    void CheckTransitions(int layer) {
        LayerRuntime& l = Layer(layer);
        const AnimatorLayer& layerData = controller().layers[static_cast<std::size_t>(layer)];
        for (std::size_t i = 0; i < layerData.anyStateTransitions.size(); ++i) {
            const int target = l.anyTargets[i];
            if (target < 0 || target == l.current) continue;
            const AnimatorTransition& transition = layerData.anyStateTransitions[i];
            if (ConditionsHold(transition, l.time / State(layer, l.current).duration)) {
                TakeTransition(layer, transition, target);
                return;
            }
        }
        const AnimatorState& stateData = StateData(layer, l.current);
        const StateRuntime& state = State(layer, l.current);
        for (std::size_t i = 0; i < stateData.transitions.size(); ++i) {
            const int target = state.transitionTargets[i];
            if (target < 0) continue;
            const AnimatorTransition& transition = stateData.transitions[i];
            if (ConditionsHold(transition, l.time / state.duration)) {
                TakeTransition(layer, transition, target);
                return;
            }
        }
    }

    // --- Events ---

    // Fires the events of the state passed over [from, to) (seconds of state time; a clip's
    // last instant counts when a one-shot clip reaches its end). False when the layer changed
    // state or the animator was destroyed, so the caller stops.
    bool FireEvents(int layer, int state, float from, float to) {
        if (!(to > from)) return true;
        const AnimationClip& clip = StateData(layer, state).clip;
        if (clip.events.empty()) return true;
        const StateRuntime& s = State(layer, state);
        const std::uint32_t serial = Layer(layer).serial;
        const float length = s.clipLength;
        auto fire = [&](const AnimationEvent& event) {
            const UserCode running(animator);
            animator._firingEvent = &event;
            animator.sceneObject().SendMessage(event.functionName);
            animator._firingEvent = nullptr;
            return !animator.IsDestroyed() && Layer(layer).serial == serial;
        };
        if (!s.loop || length <= 0) {
            const bool reachesEnd = from < length && to >= length;
            for (const AnimationEvent& event : clip.events) {
                const bool passed =
                    event.time >= from && (event.time < to || (reachesEnd && event.time >= length));
                if (passed && !fire(event)) return false;
            }
            return true;
        }
        // Looping: every pass of the clip that [from, to) touches, at most a few per update.
        const auto firstPass = static_cast<long long>(std::floor(from / length)) - 1;
        const auto lastPass =
            std::min(static_cast<long long>(std::floor(to / length)), firstPass + 64);
        for (long long pass = firstPass; pass <= lastPass; ++pass) {
            for (const AnimationEvent& event : clip.events) {
                const float at = static_cast<float>(pass) * length + event.time;
                if (at >= from && at < to && !fire(event)) return false;
            }
        }
        return true;
    }

    // --- Update ---

    // False when the animator was destroyed.
    bool UpdateLayer(int layer, float delta) {
        LayerRuntime& l = Layer(layer);
        if (l.current < 0) return true;
        if (l.enterPending) {
            l.enterPending = false;
            if (!RunBehaviours(layer, l.current, l.time, Hook::Enter)) return false;
        }
        const std::uint32_t serial = l.serial;
        const int current = l.current;
        const float before = l.time;
        l.time += delta * StateData(layer, current).speed;
        const int next = l.next;
        const float nextBefore = l.nextTime;
        if (next >= 0) {
            l.nextTime += delta * StateData(layer, next).speed;
            l.elapsed += delta;
        }
        if (!FireEvents(layer, current, before, l.time)) return !animator.IsDestroyed();
        if (next >= 0 && !FireEvents(layer, next, nextBefore, l.nextTime)) {
            return !animator.IsDestroyed();
        }
        if (l.serial != serial) return true;
        if (l.next >= 0 && l.elapsed >= l.duration) {
            CompleteTransition(layer);
            if (animator.IsDestroyed()) return false;
        }
        if (l.next < 0 && l.current >= 0) {
            CheckTransitions(layer);
            if (animator.IsDestroyed()) return false;
        }
        if (l.current >= 0 && !RunBehaviours(layer, l.current, l.time, Hook::Update)) return false;
        if (l.next >= 0 && !RunBehaviours(layer, l.next, l.nextTime, Hook::Update)) return false;
        return true;
    }

    float ClipTime(const StateRuntime& state, float time) const {
        if (state.clipLength <= 0) return 0;
        if (!state.loop) return std::clamp(time, 0.f, state.clipLength);
        float t = std::fmod(time, state.clipLength);
        return t < 0 ? t + state.clipLength : t;
    }

    void ReadPose() {
        for (TargetRuntime& target : targets) {
            Transform* transform = target.transform.get();
            if (!transform) continue;
            target.values[0] = transform->localPosition();
            if (target.groups & 2) {
                const Quat rotation = transform->localRotation();
                // Reuse the angles written last so unanimated axes keep their meaning.
                target.values[1] = target.wroteRotation && rotation == target.writtenRotation
                                       ? target.writtenEuler
                                       : EulerDegreesFromQuat(rotation);
            }
            target.values[2] = transform->localScale();
        }
        for (std::size_t c = 0; c < channels.size(); ++c) out[c] = channels[c].rest;
    }

    void SampleInto(const StateRuntime& state, float time, float fade, std::uint8_t bit) {
        const float t = ClipTime(state, time);
        for (const BoundCurve& bound : state.curves) {
            const auto c = static_cast<std::size_t>(bound.channel);
            const float value = bound.curve->Evaluate(t);
            if (bit == 1) {
                layerValues[c] = value;
            } else {
                layerValues[c] = Lerp(touched[c] & 1 ? layerValues[c] : out[c], value, fade);
            }
            touched[c] |= bit;
        }
    }

    void EvaluatePose() {
        if (channels.empty()) return;
        ResolveTargets();
        ReadPose();
        for (std::size_t i = 0; i < layers.size(); ++i) {
            LayerRuntime& l = layers[i];
            if (l.current < 0) continue;
            const float weight = i == 0 ? 1.f : l.weight;
            if (weight <= 0) continue;
            std::fill(touched.begin(), touched.end(), std::uint8_t{0});
            SampleInto(l.states[static_cast<std::size_t>(l.current)], l.time, 1, 1);
            float fade = 0;
            if (l.next >= 0) {
                fade = l.duration > 0 ? std::clamp(l.elapsed / l.duration, 0.f, 1.f) : 1.f;
                SampleInto(l.states[static_cast<std::size_t>(l.next)], l.nextTime, fade, 2);
            }
            for (std::size_t c = 0; c < channels.size(); ++c) {
                if (!touched[c]) continue;
                // Only the source animates it: it fades back to what lies beneath.
                if (touched[c] == 1 && l.next >= 0)
                    layerValues[c] = Lerp(layerValues[c], out[c], fade);
                out[c] = Lerp(out[c], layerValues[c], weight);
            }
        }
        WritePose();
    }

    void WritePose() {
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const ChannelRuntime& channel = channels[c];
            targets[static_cast<std::size_t>(channel.target)].values[channel.group][channel.axis] =
                out[c];
        }
        for (TargetRuntime& target : targets) {
            Transform* transform = target.transform.get();
            if (!transform) continue;
            if ((target.groups & 1) && transform->localPosition() != target.values[0]) {
                transform->SetLocalPosition(target.values[0]);
            }
            if (target.groups & 2) {
                const Quat rotation = QuatFromEulerDegrees(target.values[1]);
                if (transform->localRotation() != rotation) transform->SetLocalRotation(rotation);
                target.wroteRotation = true;
                target.writtenRotation = transform->localRotation();
                target.writtenEuler = target.values[1];
            }
            if ((target.groups & 4) && transform->localScale() != target.values[2]) {
                transform->SetLocalScale(target.values[2]);
            }
        }
    }

    void Update(float delta) {
        for (int layer = 0; layer < static_cast<int>(layers.size()); ++layer) {
            if (!UpdateLayer(layer, delta)) return;
        }
        EvaluatePose();
    }
};

Animator::Animator() = default;
Animator::~Animator() = default;

std::int32_t Animator::StringToHash(std::string_view name) noexcept {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return static_cast<std::int32_t>(hash);
}

AnimatorRuntime& Animator::Runtime() const {
    if (!_runtimeInternal) {
        auto* self = const_cast<Animator*>(this);
        _runtimeInternal = std::make_unique<AnimatorRuntime>(*self);
    }
    return *_runtimeInternal;
}

void Animator::SetController(AnimatorController controller) {
    // Checked before anything changes: the running code may be reading the old controller.
    CheckNoUserCodeRuns("Animator::SetController");
    _controller = std::move(controller);
    _controllerAsset.reset();
    Rebind();
}

void Animator::SetControllerAsset(std::shared_ptr<AnimatorControllerAsset> asset) {
    CheckNoUserCodeRuns("Animator::SetControllerAsset");
    _controllerAsset = std::move(asset);
    Rebind();
}

void Animator::CheckNoUserCodeRuns(const char* operation) const {
    if (_userCodeDepthInternal > 0) {
        throw InvalidOperationError(Str(operation, " on '", sceneObject().name(),
                                        "': the controller cannot change or rebind while its "
                                        "behaviours or events run"));
    }
}

void Animator::Rebind() {
    CheckNoUserCodeRuns("Animator::Rebind");
    _runtimeInternal.reset();
    Runtime();
}

Transform* Animator::GetBoneTransform(HumanBone bone) const {
    return GetBoneTransform(std::string_view(HumanBoneName(bone)));
}

Transform* Animator::GetBoneTransform(std::string_view humanName) const {
    const std::string* name = _avatar.BoneNameFor(humanName);
    if (!name) return nullptr;
    std::vector<Transform*> pending{&transform()};
    while (!pending.empty()) {
        Transform* at = pending.back();
        pending.pop_back();
        if (at->sceneObject().name() == *name) return at;
        for (int i = at->childCount() - 1; i >= 0; --i) pending.push_back(&at->GetChild(i));
    }
    return nullptr;
}

int Animator::layerCount() const {
    return static_cast<int>(Runtime().controller().layers.size());
}

int Animator::GetLayerIndex(std::string_view name) const {
    const auto& layers = Runtime().controller().layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

const std::string& Animator::GetLayerName(int layer) const {
    CheckIndex(layer, layerCount(), "Animator::GetLayerName");
    return Runtime().controller().layers[static_cast<std::size_t>(layer)].name;
}

float Animator::GetLayerWeight(int layer) const {
    CheckIndex(layer, layerCount(), "Animator::GetLayerWeight");
    return Runtime().Layer(layer).weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    CheckIndex(layer, layerCount(), "Animator::SetLayerWeight");
    Runtime().Layer(layer).weight = std::clamp(weight, 0.f, 1.f);
}

bool Animator::HasState(int layer, std::int32_t stateHash) const {
    if (layer < 0 || layer >= layerCount()) return false;
    for (const StateRuntime& state : Runtime().Layer(layer).states) {
        if (state.hash == stateHash) return true;
    }
    return false;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    AnimatorRuntime& runtime = Runtime();
    int state = -1;
    const int found =
        runtime.FindLayerState(layer, StringToHash(stateName), state, "Animator.Play");
    if (found < 0) {
        LogWarning(Str("Animator.Play: ", runtime.Where(), " has no state '", stateName, "'",
                       layer >= 0 ? Str(" on layer ", layer) : std::string()));
        return;
    }
    runtime.Switch(found, state, normalizedTime * runtime.State(found, state).duration);
}

void Animator::Play(std::int32_t stateHash, int layer, float normalizedTime) {
    AnimatorRuntime& runtime = Runtime();
    int state = -1;
    const int found = runtime.FindLayerState(layer, stateHash, state, "Animator.Play");
    if (found < 0) {
        LogWarning(Str("Animator.Play: ", runtime.Where(), " has no state with id ", stateHash));
        return;
    }
    runtime.Switch(found, state, normalizedTime * runtime.State(found, state).duration);
}

namespace {
void CrossFadeBy(AnimatorRuntime& runtime, std::int32_t hash, std::string_view shownName,
                 float duration, bool fixed, int layer, float offset, float fadeTime) {
    int state = -1;
    const int found = runtime.FindLayerState(layer, hash, state, "Animator.CrossFade");
    if (found < 0) {
        LogWarning(Str("Animator.CrossFade: ", runtime.Where(), " has no state ", shownName));
        return;
    }
    const LayerRuntime& l = runtime.Layer(found);
    const float seconds =
        fixed || l.current < 0 ? duration : duration * runtime.State(found, l.current).duration;
    runtime.StartCrossFade(found, state, seconds, offset, fadeTime);
}
}  // namespace

void Animator::CrossFade(std::string_view stateName, float normalizedDuration, int layer,
                         float normalizedTimeOffset, float normalizedTransitionTime) {
    CrossFadeBy(Runtime(), StringToHash(stateName), Str("'", stateName, "'"), normalizedDuration,
                false, layer, normalizedTimeOffset, normalizedTransitionTime);
}

void Animator::CrossFade(std::int32_t stateHash, float normalizedDuration, int layer,
                         float normalizedTimeOffset, float normalizedTransitionTime) {
    CrossFadeBy(Runtime(), stateHash, Str("with id ", stateHash), normalizedDuration, false, layer,
                normalizedTimeOffset, normalizedTransitionTime);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer,
                                    float normalizedTimeOffset) {
    CrossFadeBy(Runtime(), StringToHash(stateName), Str("'", stateName, "'"), seconds, true, layer,
                normalizedTimeOffset, 0);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    CheckIndex(layer, layerCount(), "Animator::GetCurrentAnimatorStateInfo");
    AnimatorRuntime& runtime = Runtime();
    const LayerRuntime& l = runtime.Layer(layer);
    return l.current < 0 ? AnimatorStateInfo{} : runtime.Info(layer, l.current, l.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    CheckIndex(layer, layerCount(), "Animator::GetNextAnimatorStateInfo");
    AnimatorRuntime& runtime = Runtime();
    const LayerRuntime& l = runtime.Layer(layer);
    return l.next < 0 ? AnimatorStateInfo{} : runtime.Info(layer, l.next, l.nextTime);
}

bool Animator::IsInTransition(int layer) const {
    CheckIndex(layer, layerCount(), "Animator::IsInTransition");
    return Runtime().Layer(layer).next >= 0;
}

namespace {
// The parameter of that id and type, or nullptr after a warning naming it.
ParameterRuntime* Parameter(AnimatorRuntime& runtime, std::int32_t id, std::string_view name,
                            AnimatorParameterType type, bool triggerToo = false) {
    ParameterRuntime* p = runtime.FindParameter(id);
    const bool typeFits =
        p && (p->type == type || (triggerToo && p->type == AnimatorParameterType::Trigger));
    if (typeFits) return p;
    const std::string shown = name.empty() ? Str("with id ", id) : Str("'", name, "'");
    if (!p) {
        LogWarning(Str(runtime.Where(), ": no parameter ", shown));
    } else {
        LogWarning(Str(runtime.Where(), ": parameter ", shown, " is a ",
                       AnimatorParameterTypeName(p->type), ", not a ",
                       AnimatorParameterTypeName(type)));
    }
    return nullptr;
}
}  // namespace

void Animator::SetFloat(std::string_view name, float value) {
    if (auto* p = Parameter(Runtime(), StringToHash(name), name, AnimatorParameterType::Float)) {
        p->floatValue = value;
    }
}
void Animator::SetFloat(std::int32_t id, float value) {
    if (auto* p = Parameter(Runtime(), id, {}, AnimatorParameterType::Float)) p->floatValue = value;
}
float Animator::GetFloat(std::string_view name) const {
    auto* p = Parameter(Runtime(), StringToHash(name), name, AnimatorParameterType::Float);
    return p ? p->floatValue : 0.f;
}
float Animator::GetFloat(std::int32_t id) const {
    auto* p = Parameter(Runtime(), id, {}, AnimatorParameterType::Float);
    return p ? p->floatValue : 0.f;
}
void Animator::SetInteger(std::string_view name, std::int32_t value) {
    if (auto* p = Parameter(Runtime(), StringToHash(name), name, AnimatorParameterType::Int)) {
        p->intValue = value;
    }
}
void Animator::SetInteger(std::int32_t id, std::int32_t value) {
    if (auto* p = Parameter(Runtime(), id, {}, AnimatorParameterType::Int)) p->intValue = value;
}
std::int32_t Animator::GetInteger(std::string_view name) const {
    auto* p = Parameter(Runtime(), StringToHash(name), name, AnimatorParameterType::Int);
    return p ? p->intValue : 0;
}
std::int32_t Animator::GetInteger(std::int32_t id) const {
    auto* p = Parameter(Runtime(), id, {}, AnimatorParameterType::Int);
    return p ? p->intValue : 0;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (auto* p = Parameter(Runtime(), StringToHash(name), name, AnimatorParameterType::Bool)) {
        p->boolValue = value;
    }
}
void Animator::SetBool(std::int32_t id, bool value) {
    if (auto* p = Parameter(Runtime(), id, {}, AnimatorParameterType::Bool)) p->boolValue = value;
}
bool Animator::GetBool(std::string_view name) const {
    auto* p = Parameter(Runtime(), StringToHash(name), name, AnimatorParameterType::Bool, true);
    return p && p->boolValue;
}
bool Animator::GetBool(std::int32_t id) const {
    auto* p = Parameter(Runtime(), id, {}, AnimatorParameterType::Bool, true);
    return p && p->boolValue;
}
void Animator::SetTrigger(std::string_view name) {
    if (auto* p = Parameter(Runtime(), StringToHash(name), name, AnimatorParameterType::Trigger)) {
        p->boolValue = true;
    }
}
void Animator::SetTrigger(std::int32_t id) {
    if (auto* p = Parameter(Runtime(), id, {}, AnimatorParameterType::Trigger)) p->boolValue = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (auto* p = Parameter(Runtime(), StringToHash(name), name, AnimatorParameterType::Trigger)) {
        p->boolValue = false;
    }
}
void Animator::ResetTrigger(std::int32_t id) {
    if (auto* p = Parameter(Runtime(), id, {}, AnimatorParameterType::Trigger))
        p->boolValue = false;
}
bool Animator::HasParameter(std::int32_t id) const {
    return Runtime().FindParameter(id) != nullptr;
}

void Animator::Update(float deltaSeconds) {
    Runtime().Update(deltaSeconds * _speed);
}

void Animator::VisitFields(FieldVisitor& v) {
    v("_controller", _controller);
    v("_controllerAsset", _controllerAsset);
    v("_avatar", _avatar);
    v("_speed", _speed);
    v("_updateMode", _updateMode);
}

void Animator::OnCreated() {
    Rebind();
}

void Animator::OnEnabled() {
    world().System<AnimatorSystem>().Add(*this);
}

void Animator::OnDisabled() {
    if (auto* system = world().FindSystem<AnimatorSystem>()) system->Remove(*this);
}

void Animator::OnDestroyed() {
    // The runtime stays: an event handler may destroy the animator in the middle of its update.
    if (auto* system = world().FindSystem<AnimatorSystem>()) system->Remove(*this);
}

}  // namespace engine
