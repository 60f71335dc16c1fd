/*
 * GenerateActiveRagdoll clones the character, strips the clone and hands both animators to Init,
 * which builds the list of bone pairs. SetBoneActive changes the follow flag and the body's
 * kinematic state together, and OnAfterFrame copies poses for the flagged pairs only.
 */
#include "src/Toolkit/Visuals/ActiveRagdoll.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/render/Renderer.h"

namespace Olvarn {
namespace {

template <class T>
void DestroyFirst(engine::SceneObject& object) {
    if (T* found = object.GetComponent<T>()) object.world().Destroy(*found);
}

}  // namespace

ActiveRagdoll& ActiveRagdoll::GenerateActiveRagdoll(engine::Animator& origin,
                                                    bool withMovePosition) {
    engine::World& world = origin.world();
    // The clone is made before Init disables the origin's animator, so that switch-off is not
    // copied into the animator that has to keep playing.
    engine::SceneObject& copy =
        world.Instantiate(origin.sceneObject(), origin.transform().parent());
    std::vector<engine::Transform*> parts = copy.GetComponentsInChildren<engine::Transform>();
    for (engine::Transform* part : parts) {
        engine::SceneObject& object = part->sceneObject();
        DestroyFirst<engine::Renderer>(object);
        // Joints hold on to bodies: they go first.
        DestroyFirst<engine::Joint>(object);
        DestroyFirst<engine::RigidBody>(object);
        DestroyFirst<engine::Collider>(object);
    }
    auto& ragdoll = copy.AddComponent<ActiveRagdoll>();
    ragdoll.Init(origin, *copy.GetComponent<engine::Animator>(), withMovePosition);
    return ragdoll;
}

void ActiveRagdoll::Init(engine::Animator& origin, engine::Animator& copied,
                         bool withMovePosition) {
    _origin = engine::Handle<engine::Animator>(&origin);
    _animator = engine::Handle<engine::Animator>(&copied);
    _withMovePosition = withMovePosition;
    _boneDict.clear();
    for (int i = 0; i < engine::kHumanBoneCount; ++i) {
        const auto bone = static_cast<engine::HumanBone>(i);
        engine::Transform* copyBone = copied.GetBoneTransform(bone);
        engine::Transform* originBone = origin.GetBoneTransform(bone);
        // A bone mapped on only one side gets no pair, so later calls ignore it and its pose is
        // never written.
        if (!copyBone || !originBone) continue;
        PairedBone& pair = _boneDict.emplace_back();
        pair.bone = bone;
        pair.copy = engine::Handle<engine::Transform>(copyBone);
        pair.origin = engine::Handle<engine::Transform>(originBone);
        if (auto* body = originBone->sceneObject().GetComponent<engine::RigidBody>()) {
            pair.body = engine::Handle<engine::RigidBody>(body);
        }
        // Must come after pair.body is set, since the kinematic switch goes through that handle.
        SetBoneActive(bone, true);
    }
    // Left on, the origin's animator would keep posing the same bones that OnAfterFrame writes.
    origin.SetEnabled(false);
}

const ActiveRagdoll::PairedBone* ActiveRagdoll::Find(engine::HumanBone bone) const noexcept {
    for (const PairedBone& pair : _boneDict) {
        if (pair.bone == bone) return &pair;
    }
    return nullptr;
}

void ActiveRagdoll::SetBoneActive(engine::HumanBone bone, bool active) {
    for (PairedBone& pair : _boneDict) {
        if (pair.bone != bone) continue;
        pair.active = active;
        // A bone without a body only changes its flag; when freed, it simply stops receiving the
        // copy's pose.
        if (pair.body.IsSet()) pair.body->SetKinematic(active);
        return;
    }
}

void ActiveRagdoll::SetAllBoneActive(bool active) {
    // Going through SetBoneActive keeps each flag and its body in step; it changes no list size,
    // so the iteration stays valid.
    for (const PairedBone& pair : _boneDict) SetBoneActive(pair.bone, active);
}

bool ActiveRagdoll::IsBoneActive(engine::HumanBone bone) const noexcept {
    const PairedBone* pair = Find(bone);
    return pair && pair->active;
}

void ActiveRagdoll::OnAfterFrame() {
    for (const PairedBone& pair : _boneDict) {
        // Skipped bones keep the pose physics gave them. Once set active again, a bone takes the
        // copy's pose in full at the next pass, without blending.
        if (!pair.active) continue;
        const engine::Transform& copy = *pair.copy;
        engine::Transform& origin = *pair.origin;
        // Without this step the bone keeps its own local offset and takes over only the rotation.
        if (_withMovePosition) origin.SetPosition(copy.position());
        origin.SetLocalRotation(copy.localRotation());
    }
}

}  // namespace Olvarn
