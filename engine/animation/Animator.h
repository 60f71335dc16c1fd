#pragma once
// The animator: plays the states of its controller on layers, cross-fades between them, keeps
// parameters that drive transitions, runs state behaviours and animation events, and writes the
// clips' curves to the transforms below its object. Animators advance in FramePhase::Animators,
// by the scaled or unscaled frame time times their speed.
//
// A property that some state of the controller animates shows its rest value (its value when
// the animator found its transform) while no playing state drives it; other properties are
// never touched.
//
// Typical use from code: animator.Play("Idle"); animator.CrossFade("Move", 0.2f);
// animator.SetFloat(Animator::StringToHash("speed"), 1.5f).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorControllerAsset.h"
#include "engine/animation/AnimatorStateInfo.h"
#include "engine/animation/Avatar.h"
#include "engine/core/Component.h"

namespace engine {

enum class AnimatorUpdateMode { Normal, UnscaledTime };

struct AnimatorRuntime;

class Animator final : public Component {
public:
    ENGINE_COMPONENT(Animator)
    Animator();
    ~Animator() override;

    // The id of a state or parameter name (32-bit FNV-1a); the same on every run and platform.
    [[nodiscard]] static std::int32_t StringToHash(std::string_view name) noexcept;

    // --- Controller and binding ---
    // The controller played: the shared asset's when one is set, else the animator's own.
    [[nodiscard]] const AnimatorController& controller() const noexcept {
        return _controllerAsset ? _controllerAsset->controller : _controller;
    }
    [[nodiscard]] const std::shared_ptr<AnimatorControllerAsset>& controllerAsset() const noexcept {
        return _controllerAsset;
    }
    // Replaces the controller (and drops a shared one): parameters take their defaults, every
    // layer starts over in its default state, and the clips' paths are resolved again.
    // InvalidOperationError from a state behaviour or event receiver of this animator (this and
    // SetControllerAsset and Rebind).
    void SetController(AnimatorController controller);
    // Plays a shared controller (nullptr: the animator's own again); restarts as SetController.
    void SetControllerAsset(std::shared_ptr<AnimatorControllerAsset> asset);
    // Resolves the clips' paths again and takes the rest values anew (after a bound child was
    // renamed, moved or posed; paths not found yet are looked for at every update anyway), and
    // restarts every layer in its default state.
    void Rebind();

    [[nodiscard]] float speed() const noexcept { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }
    [[nodiscard]] AnimatorUpdateMode updateMode() const noexcept { return _updateMode; }
    void SetUpdateMode(AnimatorUpdateMode mode) { _updateMode = mode; }

    // --- Humanoid ---
    [[nodiscard]] const Avatar& avatar() const noexcept { return _avatar; }
    void SetAvatar(Avatar avatar) { _avatar = std::move(avatar); }
    [[nodiscard]] bool isHuman() const noexcept { return _avatar.isHuman(); }
    // The descendant (inactive ones included, this object first) named like the rig bone that
    // the avatar maps `bone` to; nullptr when unmapped or when no transform has that name.
    // IndexOutOfRangeError for HumanBone::kCount or beyond.
    [[nodiscard]] Transform* GetBoneTransform(HumanBone bone) const;
    // The same by the human bone's name as the avatar lists it ("Hips", "LeftHand", ...).
    [[nodiscard]] Transform* GetBoneTransform(std::string_view humanName) const;

    // --- Layers and states ---
    [[nodiscard]] int layerCount() const;
    [[nodiscard]] int GetLayerIndex(std::string_view name) const;    // -1 when absent
    [[nodiscard]] const std::string& GetLayerName(int layer) const;  // IndexOutOfRangeError
    [[nodiscard]] float GetLayerWeight(int layer) const;             // IndexOutOfRangeError
    void SetLayerWeight(int layer, float weight);  // clamped to [0, 1]; IndexOutOfRangeError
    [[nodiscard]] bool HasState(int layer, std::int32_t stateHash) const;

    // Jumps to the state at `normalizedTime` (0: its start), cancelling a cross-fade; the old
    // state's exit and the new state's enter behaviours run within the call. `layer` -1: the
    // first layer that has the state. An unknown state or layer is logged as a warning and
    // changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    void Play(std::int32_t stateHash, int layer = -1, float normalizedTime = 0);
    // Starts a cross-fade to the state over `normalizedDuration` of the current state's length;
    // the destination starts at `normalizedTimeOffset` and the fade itself at
    // `normalizedTransitionTime` of its length. The destination's enter behaviours run within
    // the call, the source's exit ones when the fade ends. Duration 0 is Play. A cross-fade that
    // interrupts another first settles it on the state that weighs more. Unknown names: as Play.
    void CrossFade(std::string_view stateName, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = 0, float normalizedTransitionTime = 0);
    void CrossFade(std::int32_t stateHash, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = 0, float normalizedTransitionTime = 0);
    // As CrossFade, with the duration in seconds.
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = -1,
                              float normalizedTimeOffset = 0);

    // The state playing on `layer` (the source while a cross-fade runs). IndexOutOfRangeError.
    [[nodiscard]] AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The destination of the running cross-fade, or a default info (nameHash 0).
    [[nodiscard]] AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    [[nodiscard]] bool IsInTransition(int layer) const;

    // --- Parameters, by name or by StringToHash id. An unknown parameter or one of another type
    // is logged as a warning; getters then return 0 / false. Triggers stay set until a
    // transition uses them or ResetTrigger. ---
    void SetFloat(std::string_view name, float value);
    void SetFloat(std::int32_t id, float value);
    [[nodiscard]] float GetFloat(std::string_view name) const;
    [[nodiscard]] float GetFloat(std::int32_t id) const;
    void SetInteger(std::string_view name, std::int32_t value);
    void SetInteger(std::int32_t id, std::int32_t value);
    [[nodiscard]] std::int32_t GetInteger(std::string_view name) const;
    [[nodiscard]] std::int32_t GetInteger(std::int32_t id) const;
    void SetBool(std::string_view name, bool value);
    void SetBool(std::int32_t id, bool value);
    // Also reads whether a trigger is set.
    [[nodiscard]] bool GetBool(std::string_view name) const;
    [[nodiscard]] bool GetBool(std::int32_t id) const;
    void SetTrigger(std::string_view name);
    void SetTrigger(std::int32_t id);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(std::int32_t id);
    [[nodiscard]] bool HasParameter(std::int32_t id) const;

    // The event whose method is being called (for receivers that read its string), else nullptr.
    [[nodiscard]] const AnimationEvent* firingEvent() const noexcept { return _firingEvent; }

    // Advances by `deltaSeconds` (times the animator's speed), takes transitions, runs
    // behaviours and events, and writes the pose. The animator phase calls it every frame for
    // enabled animators; call it yourself to step a disabled one.
    void Update(float deltaSeconds);

    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend struct AnimatorRuntime;
    friend struct UserCode;
    friend class AnimatorSystem;
    // Bound on first use.
    AnimatorRuntime& Runtime() const;
    void CheckNoUserCodeRuns(const char* operation) const;

    AnimatorController _controller;
    std::shared_ptr<AnimatorControllerAsset> _controllerAsset;
    Avatar _avatar;
    float _speed = 1;
    AnimatorUpdateMode _updateMode = AnimatorUpdateMode::Normal;

    mutable std::unique_ptr<AnimatorRuntime> _runtimeInternal;
    const AnimationEvent* _firingEvent = nullptr;
    std::int32_t _systemIndexInternal = -1;
    int _userCodeDepthInternal = 0;
};

}  // namespace engine
