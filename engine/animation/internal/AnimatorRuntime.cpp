/*
 * Plays an animator's controller: advances the layers' states, runs their behaviours and events,
 * takes transitions and blends the curves into transforms. Bind turns names into indices once:
 * curves lead to channels, one per animated axis, and channels to targets, one per transform path.
 * Update moves the layers first and writes the pose afterwards, so behaviours and events run
 * before that update's pose is in the transforms. User code may switch states or destroy the
 * animator during those calls, so methods return false or recheck IsDestroyed, and a layer's
 * serial reveals a change of state.
 */
#include "engine/animation/internal/AnimatorRuntime.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/StateBehaviour.h"
#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Does not clamp t. From 10 to 20 at 0.25 gives 12.5.
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

// The asset is taken before Bind runs, since controller() prefers it to the animator's own
// controller.
AnimatorRuntime::AnimatorRuntime(Animator& owner) : animator(owner), asset(owner._controllerAsset) {
    Bind();
}

// One target per path, shared by all layers and states. The index stays valid because targets only
// grow until the next Bind.
int AnimatorRuntime::TargetFor(const std::string& path) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].path == path) return static_cast<int>(i);
    }
    targets.push_back(TargetRuntime{path, {}, 0, {}, false, {1, 0, 0, 0}, {0, 0, 0}});
    return static_cast<int>(targets.size() - 1);
}

// Splits the property number into group and axis: 4 gives group 1 and axis 1, rotation y, and sets
// bit 1 << 1 = 2 in the target's groups. Curves of several states on the same axis share one
// channel, which is what lets them blend.
int AnimatorRuntime::ChannelFor(int target, AnimatedProperty property) {
    const int group = static_cast<int>(property) / 3;
    const int axis = static_cast<int>(property) % 3;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const ChannelRuntime& c = channels[i];
        if (c.target == target && c.group == group && c.axis == axis) return static_cast<int>(i);
    }
    channels.push_back(ChannelRuntime{target, group, axis, 0});
    targets[static_cast<std::size_t>(target)].groups |= static_cast<std::uint8_t>(1 << group);
    return static_cast<int>(channels.size() - 1);
}

// The first match wins when two states share a name; -1 when none has it.
int AnimatorRuntime::FindState(const AnimatorLayer& layer, const std::string& name) {
    for (std::size_t i = 0; i < layer.states.size(); ++i) {
        if (layer.states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// An unknown destination is logged and kept as -1, not dropped, so the target lists stay parallel
// to the transition lists that CheckTransitions walks with the same index.
int AnimatorRuntime::TransitionTarget(const AnimatorLayer& layer,
                                      const AnimatorTransition& transition,
                                      const std::string& from) {
    const int target = FindState(layer, transition.destination);
    if (target < 0) {
        LogError(Str(Where(), ": layer '", layer.name, "': transition from ", from,
                     " leads to unknown state '", transition.destination, "'"));
    }
    return target;
}

// Rebuilds everything from the controller, so playing times and parameter values return to their
// defaults. The bound curves point into the controller's own curve lists, which must not be
// reallocated while those pointers are in use.
void AnimatorRuntime::Bind() {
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
            // Kept above 0 because times are divided by it: a clip without length counts as one
            // second.
            state.duration = state.clipLength > 0 ? state.clipLength : 1.f;
            state.loop = stateData.clip.loop;
            for (const TransformCurve& curve : stateData.clip.curves) {
                AnimatedProperty property;
                if (!TryParseAnimatedProperty(curve.property, property)) {
                    LogError(Str(Where(), ": state '", stateData.name, "': curve on '", curve.path,
                                 "' has unknown property '", curve.property,
                                 "' (expected position.x, rotation.y, scale.z, ...)"));
                    // Drops this curve alone; the state's other curves still play.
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
            // The first state is the entry when no default is named or the name is unknown.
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
            // Enter is left to UpdateLayer or StartCrossFade, so binding itself runs no
            // behaviours.
            layer.enterPending = true;
        }
    }
    // One slot per channel, so the sizes are known only after the curves of all layers are bound.
    out.assign(channels.size(), 0.f);
    layerValues.assign(channels.size(), 0.f);
    touched.assign(channels.size(), 0);
    // Comes last because it stores rest values in the channels built above.
    ResolveTargets();
}

// Looks up targets whose transform is missing or gone, so a child that appears later is picked up
// at the next pose. An empty path means the animator's own transform.
void AnimatorRuntime::ResolveTargets() {
    for (std::size_t t = 0; t < targets.size(); ++t) {
        TargetRuntime& target = targets[t];
        if (target.transform.IsAlive()) continue;
        Transform& root = animator.transform();
        Transform* found = target.path.empty() ? &root : root.Find(target.path);
        target.transform = found;
        // The remembered angles belong to the former transform.
        target.wroteRotation = false;
        if (!found) continue;
        // Rest values use the units of the curves, so the rotation is turned into degrees.
        const Vec3 rest[3] = {found->localPosition(), EulerDegreesFromQuat(found->localRotation()),
                              found->localScale()};
        for (ChannelRuntime& channel : channels) {
            if (channel.target == static_cast<int>(t))
                channel.rest = rest[channel.group][channel.axis];
        }
    }
}

// Five seconds into a two-second state give a normalizedTime of 2.5.
AnimatorStateInfo AnimatorRuntime::Info(int layer, int state, float time) {
    const StateRuntime& s = State(layer, state);
    AnimatorStateInfo info;
    info.nameHash = s.hash;
    info.normalizedTime = time / s.duration;
    info.length = s.duration;
    info.speed = StateData(layer, state).speed;
    info.loop = s.loop;
    return info;
}

// The state's behaviours all get the same snapshot, taken before the first one runs. The loop ends
// as soon as one destroys the animator, and callers must then stop as well.
bool AnimatorRuntime::RunBehaviours(int layer, int state, float time, Hook hook) {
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

// Drops the fade and stays in the source state. The destination was entered when the fade began,
// so it gets its Exit here; the layer is changed first, so that hook already finds the fade gone.
void AnimatorRuntime::CancelTransition(int layer) {
    LayerRuntime& l = Layer(layer);
    if (l.next < 0) return;
    const int next = l.next;
    const float nextTime = l.nextTime;
    l.next = -1;
    ++l.serial;
    RunBehaviours(layer, next, nextTime, Hook::Exit);
}

// Needs a running fade (next >= 0). The destination becomes current at the time it has reached and
// gets no second Enter; the old state gets its Exit.
void AnimatorRuntime::CompleteTransition(int layer) {
    LayerRuntime& l = Layer(layer);
    const int old = l.current;
    const float oldTime = l.time;
    l.current = l.next;
    l.time = l.nextTime;
    l.next = -1;
    ++l.serial;
    RunBehaviours(layer, old, oldTime, Hook::Exit);
}

// Jumps without a fade: a running fade is cancelled, then the old state exits, then the new one
// enters. Switching to the state already playing restarts it, with both hooks.
void AnimatorRuntime::Switch(int layer, int state, float time) {
    CancelTransition(layer);
    if (animator.IsDestroyed()) return;
    LayerRuntime& l = Layer(layer);
    const int old = l.current;
    const float oldTime = l.time;
    // A default state still waiting for its Enter gets no Exit. Must be read before the flag is
    // cleared below.
    const bool oldEntered = !l.enterPending;
    l.current = state;
    l.time = time;
    l.enterPending = false;
    ++l.serial;
    if (old >= 0 && oldEntered && !RunBehaviours(layer, old, oldTime, Hook::Exit)) return;
    RunBehaviours(layer, state, time, Hook::Enter);
}

// `offset` and `fadeTime` are fractions: offset 0.5 starts a two-second state at 1 s, and fadeTime
// 0.25 starts a 0.4 s fade with 0.1 s already elapsed.
void AnimatorRuntime::StartCrossFade(int layer, int state, float seconds, float offset,
                                     float fadeTime) {
    LayerRuntime& l = Layer(layer);
    if (l.next >= 0) {
        // Settle the running fade on whichever state weighs more.
        if (l.elapsed >= 0.5f * l.duration) {
            // For example 0.2 s into a 0.3 s fade; at 0.1 s the source would be kept instead.
            CompleteTransition(layer);
        } else {
            CancelTransition(layer);
        }
        if (animator.IsDestroyed()) return;
    }
    const float destinationTime = offset * State(layer, state).duration;
    // Nothing to fade from, or no time to fade in. Written as a negation so that a NaN length also
    // ends here.
    if (!(seconds > 0) || l.current < 0) {
        Switch(layer, state, destinationTime);
        return;
    }
    // The source needs its Enter before the destination gets one, or its later Exit would be
    // unpaired.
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

// A negative `layer` searches the layers in order and the first match wins. `state` is written
// only when a match is found.
int AnimatorRuntime::FindLayerState(int layer, std::int32_t hash, int& state,
                                    const char* operation) {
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

// Compares hashes; null when no parameter has this one.
auto AnimatorRuntime::FindParameter(std::int32_t id) -> ParameterRuntime* {
    for (ParameterRuntime& p : parameters) {
        if (p.hash == id) return &p;
    }
    return nullptr;
}

// The conditions must hold together, and the exit time, if used, must be reached. normalizedTime
// is not wrapped, so a loop at 2.1 has passed an exit time of 0.9.
bool AnimatorRuntime::ConditionsHold(const AnimatorTransition& transition, float normalizedTime) {
    // Without this, a transition with neither conditions nor exit time would be taken at the first
    // check.
    if (transition.conditions.empty() && !transition.hasExitTime) return false;
    if (transition.hasExitTime && normalizedTime < transition.exitTime) return false;
    for (const AnimatorCondition& condition : transition.conditions) {
        const ParameterRuntime* p = FindParameter(Animator::StringToHash(condition.parameter));
        // A condition on an unknown parameter blocks the transition.
        if (!p) return false;
        // Ints are compared as floats, which hold whole numbers exactly up to 16,777,216.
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

// Resets only the triggers this transition tests; Bool parameters keep their values.
void AnimatorRuntime::ConsumeTriggers(const AnimatorTransition& transition) {
    for (const AnimatorCondition& condition : transition.conditions) {
        ParameterRuntime* p = FindParameter(Animator::StringToHash(condition.parameter));
        if (p && p->type == AnimatorParameterType::Trigger) p->boolValue = false;
    }
}

void AnimatorRuntime::TakeTransition(int layer, const AnimatorTransition& transition, int target) {
    // Done before the fade starts, so a trigger set again by a hook inside StartCrossFade is kept
    // for a later check.
    ConsumeTriggers(transition);
    LayerRuntime& l = Layer(layer);
    // Without fixedDuration the length is a fraction of the current state: 0.25 of a two-second
    // state is 0.5 s.
    const float seconds = transition.fixedDuration
                              ? transition.duration
                              : transition.duration * State(layer, l.current).duration;
    StartCrossFade(layer, target, seconds, transition.offset, 0);
}

// Takes at most one transition: any-state ones are tried first, then the current state's own, both
// in list order. It returns right after taking one, because the current state may have changed and
// the lists in hand no longer apply.
void AnimatorRuntime::CheckTransitions(int layer) {
    LayerRuntime& l = Layer(layer);
    const AnimatorLayer& layerData = controller().layers[static_cast<std::size_t>(layer)];
    for (std::size_t i = 0; i < layerData.anyStateTransitions.size(); ++i) {
        const int target = l.anyTargets[i];
        // Otherwise an any-state transition would restart its own destination for as long as its
        // conditions hold.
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
        // Unlike above, the current state is not excluded: a state's own transition may lead back
        // to itself.
        if (target < 0) continue;
        const AnimatorTransition& transition = stateData.transitions[i];
        if (ConditionsHold(transition, l.time / state.duration)) {
            TakeTransition(layer, transition, target);
            return;
        }
    }
}

bool AnimatorRuntime::FireEvents(int layer, int state, float from, float to) {
    // Nothing fires when state time stands still or runs backwards, as with a zero or negative
    // speed.
    if (!(to > from)) return true;
    const AnimationClip& clip = StateData(layer, state).clip;
    if (clip.events.empty()) return true;
    const StateRuntime& s = State(layer, state);
    // A receiver that switches states changes the serial; the remaining events are then dropped.
    const std::uint32_t serial = Layer(layer).serial;
    const float length = s.clipLength;
    auto fire = [&](const AnimationEvent& event) {
        const UserCode running(animator);
        animator._firingEvent = &event;
        animator.sceneObject().SendMessage(event.functionName);
        animator._firingEvent = nullptr;
        return !animator.IsDestroyed() && Layer(layer).serial == serial;
    };
    // A looping clip without length also goes this way, since the code below divides by the
    // length.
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
    // firstPass lies one pass early to catch an event at the clip's very end: with length 2 and
    // from 4, pass 1 places an event at 2 on 4. The cap limits the walk to 65 passes, however
    // large the step.
    const auto lastPass = std::min(static_cast<long long>(std::floor(to / length)), firstPass + 64);
    for (long long pass = firstPass; pass <= lastPass; ++pass) {
        for (const AnimationEvent& event : clip.events) {
            // With length 2, going from 3.5 to 4.5, an event at 0.2 fires in pass 2, at 4.2.
            const float at = static_cast<float>(pass) * length + event.time;
            if (at >= from && at < to && !fire(event)) return false;
        }
    }
    return true;
}

// The order is: pending Enter, time, events, end of a fade, transitions, Update hooks. When an
// event switches states, the rest is skipped for this layer, but true is returned so that the
// other layers and the pose still go on.
bool AnimatorRuntime::UpdateLayer(int layer, float delta) {
    LayerRuntime& l = Layer(layer);
    if (l.current < 0) return true;
    if (l.enterPending) {
        // Cleared before the hook, so a Switch made from inside it gives this state its Exit.
        l.enterPending = false;
        if (!RunBehaviours(layer, l.current, l.time, Hook::Enter)) return false;
    }
    // Read after the Enter hook, which may itself have switched states.
    const std::uint32_t serial = l.serial;
    const int current = l.current;
    const float before = l.time;
    l.time += delta * StateData(layer, current).speed;
    // Both sides of a fade advance before events fire, so receivers find them at the same instant.
    const int next = l.next;
    const float nextBefore = l.nextTime;
    if (next >= 0) {
        l.nextTime += delta * StateData(layer, next).speed;
        // The fade runs on plain delta; the states' speeds do not stretch it.
        l.elapsed += delta;
    }
    if (!FireEvents(layer, current, before, l.time)) return !animator.IsDestroyed();
    if (next >= 0 && !FireEvents(layer, next, nextBefore, l.nextTime)) {
        return !animator.IsDestroyed();
    }
    if (l.serial != serial) return true;
    // A finished fade is settled before transitions are checked, so a new one can begin in the
    // same update.
    if (l.next >= 0 && l.elapsed >= l.duration) {
        CompleteTransition(layer);
        if (animator.IsDestroyed()) return false;
    }
    // Transitions wait while a fade is running.
    if (l.next < 0 && l.current >= 0) {
        CheckTransitions(layer);
        if (animator.IsDestroyed()) return false;
    }
    // Current and next are read afresh, as the steps above may have changed them.
    if (l.current >= 0 && !RunBehaviours(layer, l.current, l.time, Hook::Update)) return false;
    if (l.next >= 0 && !RunBehaviours(layer, l.next, l.nextTime, Hook::Update)) return false;
    return true;
}

// Maps state time into the clip: a one-shot clip holds its first or last pose outside its range, a
// looping one wraps. fmod keeps the sign, so -0.5 in a two-second loop stays -0.5 and is then
// moved to 1.5.
float AnimatorRuntime::ClipTime(const StateRuntime& state, float time) const {
    if (state.clipLength <= 0) return 0;
    if (!state.loop) return std::clamp(time, 0.f, state.clipLength);
    float t = std::fmod(time, state.clipLength);
    return t < 0 ? t + state.clipLength : t;
}

// Loads what the transforms hold now, so axes without a curve keep their values, and starts the
// channels at rest, so a pose does not build on the previous one.
void AnimatorRuntime::ReadPose() {
    for (TargetRuntime& target : targets) {
        Transform* transform = target.transform.get();
        if (!transform) continue;
        target.values[0] = transform->localPosition();
        // Several sets of Euler angles describe one rotation, so converting back may give other
        // angles than those written.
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

// Bit 1 marks the current state, sampled first and stored unblended. Bit 2 marks the destination
// of a fade, which blends from the source's value if there is one, else from what lies beneath: 10
// to 20 at fade 0.25 gives 12.5.
void AnimatorRuntime::SampleInto(const StateRuntime& state, float time, float fade,
                                 std::uint8_t bit) {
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

// Layers stack in order: each blends over the result so far by its weight, and only on the
// channels it animates. At weight 0.25, a value of 8 over 4 gives 5.
void AnimatorRuntime::EvaluatePose() {
    if (channels.empty()) return;
    ResolveTargets();
    ReadPose();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        LayerRuntime& l = layers[i];
        if (l.current < 0) continue;
        // The first layer counts in full, whatever its weight.
        const float weight = i == 0 ? 1.f : l.weight;
        if (weight <= 0) continue;
        // Cleared per layer, as the bits must tell which state of this layer drove a channel.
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
            if (touched[c] == 1 && l.next >= 0) layerValues[c] = Lerp(layerValues[c], out[c], fade);
            out[c] = Lerp(out[c], layerValues[c], weight);
        }
    }
    WritePose();
}

// Needs ReadPose first: only animated axes are replaced in `values`, and the others still hold
// what was read. Setters are called only where the value differs.
void AnimatorRuntime::WritePose() {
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
            // Read back, not copied from `rotation`, so that ReadPose compares with what the
            // transform really holds.
            target.writtenRotation = transform->localRotation();
            target.writtenEuler = target.values[1];
        }
        if ((target.groups & 4) && transform->localScale() != target.values[2]) {
            transform->SetLocalScale(target.values[2]);
        }
    }
}

// False means the animator was destroyed, so the remaining layers and the pose are left alone.
void AnimatorRuntime::Update(float delta) {
    for (int layer = 0; layer < static_cast<int>(layers.size()); ++layer) {
        if (!UpdateLayer(layer, delta)) return;
    }
    EvaluatePose();
}

}  // namespace engine
