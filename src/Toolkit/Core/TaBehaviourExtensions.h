#pragma once
// Component lookups that try the component's own object first and only then its relatives.
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace Olvarn {

// T on the component's own object, else on the nearest active ancestor; nullptr when none.
template <class T>
[[nodiscard]] T* GetSelfOrParentComponent(const engine::Component& component) {
    const engine::SceneObject& self = component.sceneObject();
    if (T* own = self.GetComponent<T>()) return own;
    // The wider search starts with the object itself and sees active objects only.
    for (const engine::SceneObject* at = &self; at; at = at->parent()) {
        if (!at->activeInHierarchy()) continue;
        if (T* found = at->GetComponent<T>()) return found;
    }
    return nullptr;
}

// Sets `result` as GetSelfOrParentComponent does; true when something was found.
template <class T>
bool TryGetSelfOrParentComponent(const engine::Component& component, T*& result) {
    result = GetSelfOrParentComponent<T>(component);
    return result != nullptr;
}

// T on the component's own object (even when it is inactive), else the depth-first search of
// the object's active descendants; nullptr when none.
template <class T>
[[nodiscard]] T* GetSelfOfChildrenGetComponent(const engine::Component& component) {
    const engine::SceneObject& self = component.sceneObject();
    if (T* own = self.GetComponent<T>()) return own;
    return self.GetComponentInChildren<T>(false);
}

}  // namespace Olvarn
