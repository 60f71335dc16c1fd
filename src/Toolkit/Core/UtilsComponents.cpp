/*
 * Spreads a layer change over an object's subtree and a state change over an animator's layers,
 * and runs box overlap queries around colliders. Both overlap helpers let the physics query fill a
 * local vector and return it by value; CollidersAbove also supplies the hits that the header's
 * FindAbove template turns into components. No state is kept here between calls.
 */
#include "src/Toolkit/Core/UtilsComponents.h"

#include <algorithm>

#include "engine/core/Transform.h"

namespace Olvarn::Utils {

void ChangeLayerWithChildren(engine::SceneObject& object, int layer) {
    object.SetLayer(layer);
    for (const auto& child : object.children()) {
        // A destroyed child is skipped together with everything below it. The recursion sets a
        // parent before its children and goes as deep as the hierarchy.
        if (!child->IsDestroyed()) ChangeLayerWithChildren(*child, layer);
    }
}

void SetActiveIfNot(engine::SceneObject& object, bool active) {
    if (object.activeSelf() != active) object.SetActive(active);
}

std::vector<engine::Collider*> Overlap(const engine::BoxCollider& collider, engine::LayerMask mask,
                                       engine::TriggerHandling triggers) {
    std::vector<engine::Collider*> found;
    const engine::Transform& t = collider.transform();
    engine::Physics::OverlapBox(t.position(), collider.size() * 0.5f, t.rotation(), mask, found,
                                triggers);
    return found;
}

namespace detail {
std::vector<engine::Collider*> CollidersAbove(const engine::Collider& collider, float height,
                                              engine::LayerMask mask,
                                              engine::TriggerHandling triggers) {
    const engine::Bounds box = collider.bounds();
    std::vector<engine::Collider*> found;
    // The bounds' extents are passed as they are, whereas Overlap has to halve a full size. Only y
    // moves, even for a rotated collider: a centre at y = 1 with height 2 is probed around y = 3.
    engine::Physics::OverlapBox(box.center + engine::Vec3{0, height, 0}, box.extents,
                                collider.transform().rotation(), mask, found, triggers);
    // With a height smaller than the box, the raised probe still cuts through the collider it
    // started from, so that one is taken out by pointer.
    std::erase(found, &collider);
    return found;
}
}  // namespace detail

void PlayAllLayer(engine::Animator& animator, std::string_view stateName, int layer,
                  float normalizedTime) {
    (void)layer;
    for (int i = 0; i < animator.layerCount(); ++i) animator.Play(stateName, i, normalizedTime);
}

void CrossFadeAllLayer(engine::Animator& animator, std::string_view stateName,
                       float normalizedTransitionDuration, float normalizedTimeOffset,
                       float normalizedTransitionTime) {
    for (int i = 0; i < animator.layerCount(); ++i) {
        animator.CrossFade(stateName, normalizedTransitionDuration, i, normalizedTimeOffset,
                           normalizedTransitionTime);
    }
}

bool IsCompleteWaiting(const engine::AnimatorStateInfo& info, std::string_view stateName) noexcept {
    // False has two meanings: the information is of another state, or the named state has reached
    // 1. At exactly 1 the wait is already over.
    return info.IsName(stateName) && info.normalizedTime < 1.f;
}

engine::Transform* GetHumanTransform(const engine::Animator& animator,
                                     std::string_view humanBoneName) {
    return animator.GetBoneTransform(humanBoneName);
}

}  // namespace Olvarn::Utils
