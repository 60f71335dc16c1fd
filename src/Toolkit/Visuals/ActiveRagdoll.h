#pragma once
// A humanoid character driven bone by bone either by its animation or by physics. The
// character keeps its renderers, joints, bodies and colliders; an invisible copy of it (the
// driving copy, with all of those removed) plays the animation, and after all per-frame updates
// every bone that follows the animation takes the copy's pose. A bone set free is left to its
// rigid body, which is dynamic exactly while the bone does not follow.
//
//   ActiveRagdoll& ragdoll = ActiveRagdoll::GenerateActiveRagdoll(characterAnimator, true);
//   ragdoll.SetAllBoneActive(false);   // falls as a ragdoll
//   ragdoll.SetAllBoneActive(true);    // back on the animation's pose
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/Avatar.h"
#include "engine/core/Component.h"
#include "engine/physics/RigidBody.h"

namespace Olvarn {

class ActiveRagdoll final : public engine::Component {
public:
    ENGINE_COMPONENT(ActiveRagdoll)

    // Copies the origin animator's whole object beside it (same parent), strips every renderer,
    // joint, rigid body and collider from the copy and its active descendants (the first of each
    // kind per object), adds an ActiveRagdoll to the copy and pairs it with the origin (Init).
    static ActiveRagdoll& GenerateActiveRagdoll(engine::Animator& origin, bool withMovePosition);

    // Pairs every human bone that both animators map (in bone order), marks it as following,
    // makes its rigid body (if the bone has one) kinematic, and switches the origin's animator
    // off. `copied` plays the animation from now on.
    void Init(engine::Animator& origin, engine::Animator& copied, bool withMovePosition);

    // A paired bone follows the animation (its body kinematic) when `active`, else physics (its
    // body dynamic). Bones that are not paired are ignored.
    void SetBoneActive(engine::HumanBone bone, bool active);
    void SetAllBoneActive(bool active);

    [[nodiscard]] bool IsPaired(engine::HumanBone bone) const noexcept {
        return Find(bone) != nullptr;
    }
    // False for unpaired bones.
    [[nodiscard]] bool IsBoneActive(engine::HumanBone bone) const noexcept;
    // The driving copy's animator.
    [[nodiscard]] engine::Animator& animator() const { return *_animator; }

    // Following: for every following bone the character's bone takes the copy's local rotation,
    // and first its world position when `withMovePosition` was asked for.
    void OnAfterFrame() override;

private:
    struct PairedBone {
        engine::HumanBone bone;
        engine::Handle<engine::Transform> copy;    // the driving copy's bone
        engine::Handle<engine::Transform> origin;  // the character's bone
        engine::Handle<engine::RigidBody> body;    // the character's body on it, if any
        bool active = true;                        // follows the animation
    };
    [[nodiscard]] const PairedBone* Find(engine::HumanBone bone) const noexcept;

    engine::Handle<engine::Animator> _origin;
    engine::Handle<engine::Animator> _animator;
    // Bone pairs, bodies and follow flags of the paired bones, in bone order.
    std::vector<PairedBone> _boneDict;
    bool _withMovePosition = false;
};

}  // namespace Olvarn
