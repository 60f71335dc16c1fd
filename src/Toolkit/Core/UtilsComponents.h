#pragma once
// The toolkit's helpers over an object's family of components, layers and activation, physics
// probes over and around colliders, templates loaded by type name, and animators over all
// layers and humanoid bones. A missing object fails where it is used (references, not
// pointers, are taken wherever one must be given).
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace Olvarn::Utils {

// ---- Families ----

// The T on the object itself, else the nearest one on its ancestors; nullptr when none has one.
template <class T>
[[nodiscard]] T* GetComponentSelfOrInParent(const engine::SceneObject& object) {
    if (T* own = object.GetComponent<T>()) return own;
    return object.GetComponentInParent<T>();
}
template <class T>
[[nodiscard]] T* GetComponentSelfOrInParent(const engine::Component& component) {
    return GetComponentSelfOrInParent<T>(component.sceneObject());
}
// The object's own T components, then those of all its descendants (inactive ones included),
// each once.
template <class T>
[[nodiscard]] std::vector<T*> GetComponentsSelfAndChildren(const engine::SceneObject& object) {
    std::vector<T*> found = object.GetComponentsInChildren<T>(true);
    std::unordered_set<T*> seen;
    std::erase_if(found, [&seen](T* component) { return !seen.insert(component).second; });
    return found;
}
template <class T>
[[nodiscard]] std::vector<T*> GetComponentsSelfAndChildren(const engine::Component& component) {
    return GetComponentsSelfAndChildren<T>(component.sceneObject());
}
// For each component in order, the T on its object; objects without one are left out.
template <class T, class Components>
[[nodiscard]] std::vector<T*> GetComponents(const Components& components) {
    std::vector<T*> found;
    for (const auto* component : components) {
        if (T* t = component->sceneObject().template GetComponent<T>()) found.push_back(t);
    }
    return found;
}
// The T on the component's object, added when there is none.
template <class T>
T& GetOrAddComponent(const engine::Component& component) {
    if (T* own = component.sceneObject().GetComponent<T>()) return *own;
    return component.sceneObject().AddComponent<T>();
}
// The layer of the object and of every descendant, inactive ones included.
void ChangeLayerWithChildren(engine::SceneObject& object, int layer);
// Changes the object's own active flag only when it differs.
void SetActiveIfNot(engine::SceneObject& object, bool active);

// ---- Physics probes ----

// The colliders overlapping a box at the collider object's world position, with half the
// collider's size as half extents (neither its centre offset nor the object's scale counts) and
// the object's world rotation.
[[nodiscard]] std::vector<engine::Collider*> Overlap(const engine::BoxCollider& collider,
                                                     engine::LayerMask mask,
                                                     engine::TriggerHandling triggers);
namespace detail {
// The colliders, other than `collider` itself, overlapping its world box raised by `height`.
[[nodiscard]] std::vector<engine::Collider*> CollidersAbove(const engine::Collider& collider,
                                                            float height, engine::LayerMask mask,
                                                            engine::TriggerHandling triggers);
}  // namespace detail
// The T of each collider resting on `collider`: a probe of the collider's world box (its extents
// and the object's rotation) raised straight up by `height` (the collider's own height probes
// just on top of it). Colliders without a T give nullptr entries; the collider itself is left out.
template <class T>
[[nodiscard]] std::vector<T*> FindAbove(const engine::Collider& collider, float height,
                                        engine::LayerMask mask, engine::TriggerHandling triggers) {
    std::vector<T*> found;
    for (engine::Collider* above : detail::CollidersAbove(collider, height, mask, triggers)) {
        found.push_back(above->sceneObject().GetComponent<T>());
    }
    return found;
}

// ---- Templates ----

// The template at the resource path named like the type ("Cursor" for class Cursor): the T on
// its root, or nullptr when there is no such template or its root has no T.
template <class T>
[[nodiscard]] T* LoadPrefab() {
    engine::SceneObject* root = engine::Resources::LoadTemplate(T::kTypeName);
    return root ? root->GetComponent<T>() : nullptr;
}

// ---- Animators ----

// Plays the state on every layer at the normalised time (`layer` is not used).
void PlayAllLayer(engine::Animator& animator, std::string_view stateName, int layer,
                  float normalizedTime);
// Cross-fades to the state on every layer.
void CrossFadeAllLayer(engine::Animator& animator, std::string_view stateName,
                       float normalizedTransitionDuration, float normalizedTimeOffset,
                       float normalizedTransitionTime);
// True while the information is of the named state and its normalised time is below 1.
[[nodiscard]] bool IsCompleteWaiting(const engine::AnimatorStateInfo& info,
                                     std::string_view stateName) noexcept;
// The descendant named like the rig bone the avatar maps the human bone to; nullptr when unmapped
// or absent.
[[nodiscard]] engine::Transform* GetHumanTransform(const engine::Animator& animator,
                                                   std::string_view humanBoneName);

}  // namespace Olvarn::Utils
