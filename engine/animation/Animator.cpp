// The animator's component side: its settings, the calls that play states and set parameters,
// and its place among the animators that the animator phase advances.
#include "engine/animation/Animator.h"

#include <algorithm>
#include <vector>

#include "engine/animation/internal/AnimatorRuntime.h"
#include "engine/animation/internal/AnimatorSystem.h"
#include "engine/core/Log.h"

namespace engine {

using animation_detail::LayerRuntime;
using animation_detail::ParameterRuntime;
using animation_detail::StateRuntime;

// The constructor and destructor are defined here because the header only forward-declares
// AnimatorRuntime, and the unique_ptr member needs the complete type to delete it.
Animator::Animator() = default;
Animator::~Animator() = default;

// FNV-1a: each byte is XORed in first, then the hash is multiplied, with unsigned arithmetic that
// wraps. "a" gives 3826002220, returned as the signed id -468965076, so negative ids are ordinary.
std::int32_t Animator::StringToHash(std::string_view name) noexcept {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended, flip the upper 24 bits too and give another id on such platforms.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return static_cast<std::int32_t>(hash);
}

// Builds the runtime when there is none, which is why the member is mutable and const getters can
// bind the animator. The returned reference lasts only until the next Rebind.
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
    // controller() prefers the asset, so without this the new controller would be stored but not
    // played.
    _controllerAsset.reset();
    Rebind();
}

// Leaves _controller untouched, so passing nullptr later brings the animator's own controller
// back.
void Animator::SetControllerAsset(std::shared_ptr<AnimatorControllerAsset> asset) {
    CheckNoUserCodeRuns("Animator::SetControllerAsset");
    _controllerAsset = std::move(asset);
    Rebind();
}

// Callers run this check before they change anything, so a refused call leaves the controller and
// the runtime as they were.
void Animator::CheckNoUserCodeRuns(const char* operation) const {
    if (_userCodeDepthInternal > 0) {
        throw InvalidOperationError(Str(operation, " on '", sceneObject().name(),
                                        "': the controller cannot change or rebind while its "
                                        "behaviours or events run"));
    }
}

// The old runtime is destroyed before the new one is built, and everything kept in it goes too:
// parameter values, layer weights from SetLayerWeight, playing states and running fades.
void Animator::Rebind() {
    CheckNoUserCodeRuns("Animator::Rebind");
    _runtimeInternal.reset();
    Runtime();
}

Transform* Animator::GetBoneTransform(HumanBone bone) const {
    return GetBoneTransform(std::string_view(HumanBoneName(bone)));
}

// Depth-first search with an explicit stack, so the first match in hierarchy order wins when names
// repeat. It walks the transforms anew on each call; keep the result if it is needed every frame.
Transform* Animator::GetBoneTransform(std::string_view humanName) const {
    const std::string* name = _avatar.BoneNameFor(humanName);
    if (!name) return nullptr;
    std::vector<Transform*> pending{&transform()};
    while (!pending.empty()) {
        Transform* at = pending.back();
        pending.pop_back();
        if (at->sceneObject().name() == *name) return at;
        // Children are pushed last to first so that the first child is popped next. For a root
        // with children A (holding A1) and B, the order is root, A, A1, B.
        for (int i = at->childCount() - 1; i >= 0; --i) pending.push_back(&at->GetChild(i));
    }
    return nullptr;
}

// Even this query binds the animator on first use, since it asks the runtime for the controller.
int Animator::layerCount() const {
    return static_cast<int>(Runtime().controller().layers.size());
}

// The match is exact, and the lowest index wins when layers share a name.
int Animator::GetLayerIndex(std::string_view name) const {
    const auto& layers = Runtime().controller().layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

const std::string& Animator::GetLayerName(int layer) const {
    // The check has to come before the cast below, which would turn a negative index into a huge
    // one.
    CheckIndex(layer, layerCount(), "Animator::GetLayerName");
    return Runtime().controller().layers[static_cast<std::size_t>(layer)].name;
}

float Animator::GetLayerWeight(int layer) const {
    CheckIndex(layer, layerCount(), "Animator::GetLayerWeight");
    return Runtime().Layer(layer).weight;
}

// Changes the runtime's weight, not the controller's data, which other animators may share through
// an asset. A weight of 1.5 is stored as 1.
void Animator::SetLayerWeight(int layer, float weight) {
    CheckIndex(layer, layerCount(), "Animator::SetLayerWeight");
    Runtime().Layer(layer).weight = std::clamp(weight, 0.f, 1.f);
}

// An index out of range answers false instead of throwing, and -1 does not mean any layer here as
// it does for Play.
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
    // Returns the layer holding the state, negative when there is none, and writes the state's
    // index to `state`. Later calls must use `found`, because `layer` may be -1.
    const int found =
        runtime.FindLayerState(layer, StringToHash(stateName), state, "Animator.Play");
    if (found < 0) {
        LogWarning(Str("Animator.Play: ", runtime.Where(), " has no state '", stateName, "'",
                       layer >= 0 ? Str(" on layer ", layer) : std::string()));
        return;
    }
    // Switch takes seconds: a normalizedTime of 0.25 in a state lasting 2 s starts it at 0.5 s.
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
// Common path of the CrossFade overloads. Only the duration is converted to seconds here; offset
// and fadeTime are handed on normalised. `shownName` serves the warning alone and holds a quoted
// name or "with id N".
void CrossFadeBy(AnimatorRuntime& runtime, std::int32_t hash, std::string_view shownName,
                 float duration, bool fixed, int layer, float offset, float fadeTime) {
    int state = -1;
    const int found = runtime.FindLayerState(layer, hash, state, "Animator.CrossFade");
    if (found < 0) {
        LogWarning(Str("Animator.CrossFade: ", runtime.Where(), " has no state ", shownName));
        return;
    }
    const LayerRuntime& l = runtime.Layer(found);
    // A normalised duration is measured against the state now playing: 0.2 of a 3 s state fades
    // for 0.6 s. With no current state there is no length to scale by, so the number is used as
    // seconds.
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

// Passes `fixed` as true, so the duration is not scaled, and a transition time of 0, so the fade
// starts at its beginning.
void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer,
                                    float normalizedTimeOffset) {
    CrossFadeBy(Runtime(), StringToHash(stateName), Str("'", stateName, "'"), seconds, true, layer,
                normalizedTimeOffset, 0);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    CheckIndex(layer, layerCount(), "Animator::GetCurrentAnimatorStateInfo");
    AnimatorRuntime& runtime = Runtime();
    const LayerRuntime& l = runtime.Layer(layer);
    // A negative index means that no state plays on the layer; the caller then gets a default
    // info.
    return l.current < 0 ? AnimatorStateInfo{} : runtime.Info(layer, l.current, l.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    CheckIndex(layer, layerCount(), "Animator::GetNextAnimatorStateInfo");
    AnimatorRuntime& runtime = Runtime();
    const LayerRuntime& l = runtime.Layer(layer);
    // The destination runs on its own clock, nextTime, separate from the source's time.
    return l.next < 0 ? AnimatorStateInfo{} : runtime.Info(layer, l.next, l.nextTime);
}

// A fade is running exactly while the layer has a destination index.
bool Animator::IsInTransition(int layer) const {
    CheckIndex(layer, layerCount(), "Animator::IsInTransition");
    return Runtime().Layer(layer).next >= 0;
}

namespace {
// The parameter of that id and type, or nullptr after a warning naming it.
ParameterRuntime* Parameter(AnimatorRuntime& runtime, std::int32_t id, std::string_view name,
                            AnimatorParameterType type, bool triggerToo = false) {
    ParameterRuntime* p = runtime.FindParameter(id);
    // `triggerToo` lets GetBool read a trigger. SetBool leaves it false, so writing to a trigger
    // that way only logs a warning.
    const bool typeFits =
        p && (p->type == type || (triggerToo && p->type == AnimatorParameterType::Trigger));
    if (typeFits) return p;
    // The id overloads pass an empty name, so their warnings can show only the number.
    const std::string shown = name.empty() ? Str("with id ", id) : Str("'", name, "'");
    if (!p) {
        LogWarning(Str(runtime.Where(), ": no parameter ", shown));
    } else {
        // Names the actual type first: SetFloat("jump", 1) on a trigger logs that 'jump' is a
        // Trigger, not a Float.
        LogWarning(Str(runtime.Where(), ": parameter ", shown, " is a ",
                       AnimatorParameterTypeName(p->type), ", not a ",
                       AnimatorParameterTypeName(type)));
    }
    return nullptr;
}
}  // namespace

// Setters write to the runtime's parameter and not to the controller's default, so a Rebind
// discards the value. When the lookup fails, nothing is written.
void Animator::SetFloat(std::string_view name, float value) {
    if (auto* p = Parameter(Runtime(), StringToHash(name), name, AnimatorParameterType::Float)) {
        p->floatValue = value;
    }
}
void Animator::SetFloat(std::int32_t id, float value) {
    if (auto* p = Parameter(Runtime(), id, {}, AnimatorParameterType::Float)) p->floatValue = value;
}
// A result of 0 may be the real value or a failed lookup; HasParameter tells whether the parameter
// exists.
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
    // The last argument accepts triggers as well, which keep their state in the same boolValue.
    auto* p = Parameter(Runtime(), StringToHash(name), name, AnimatorParameterType::Bool, true);
    return p && p->boolValue;
}
bool Animator::GetBool(std::int32_t id) const {
    auto* p = Parameter(Runtime(), id, {}, AnimatorParameterType::Bool, true);
    return p && p->boolValue;
}
// Setting a trigger that is already set changes nothing: two calls before a transition uses it
// count as one.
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
// Asks the runtime directly, so a missing parameter logs no warning. The parameter's type is not
// checked.
bool Animator::HasParameter(std::int32_t id) const {
    return Runtime().FindParameter(id) != nullptr;
}

// The speed is applied here, so callers pass plain elapsed time: 0.02 s at speed 2 advances the
// runtime by 0.04 s.
void Animator::Update(float deltaSeconds) {
    Runtime().Update(deltaSeconds * _speed);
}

// The strings are the keys used in data files, so renaming one stops existing data from matching.
// Playing states and current parameter values are not visited.
void Animator::VisitFields(FieldVisitor& v) {
    v("_controller", _controller);
    v("_controllerAsset", _controllerAsset);
    v("_avatar", _avatar);
    v("_speed", _speed);
    v("_updateMode", _updateMode);
}

// Rebind rather than Runtime(), so that a runtime bound earlier by some call is replaced by one
// built from the present settings.
void Animator::OnCreated() {
    Rebind();
}

// Joins the animators that the system advances; OnDisabled takes it out again.
void Animator::OnEnabled() {
    world().System<AnimatorSystem>().Add(*this);
}

void Animator::OnDisabled() {
    // FindSystem may return null, in which case there is no list to leave.
    if (auto* system = world().FindSystem<AnimatorSystem>()) system->Remove(*this);
}

void Animator::OnDestroyed() {
    // The runtime stays: an event handler may destroy the animator in the middle of its update.
    if (auto* system = world().FindSystem<AnimatorSystem>()) system->Remove(*this);
}

}  // namespace engine
