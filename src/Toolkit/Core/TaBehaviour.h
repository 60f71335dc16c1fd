#pragma once
// Base of components that need their sibling components often: finds one on first use and
// caches it, so per-frame and per-event code does not search the object again.
//
// Two cache rules:
// - Field caches (a handle passed by reference): an empty handle means "not looked up yet"; a
//   lookup that finds nothing leaves it empty, so the next access searches again. A set handle is
//   returned as it is, also when its component has since been destroyed.
// - The type cache (the forms without a field): the first lookup of a type stores its result,
//   found or not, and every later lookup of that type returns it, whichever direction it asks.
// Nothing clears a cache. Main thread only.
#include <any>
#include <typeindex>
#include <unordered_map>

#include "engine/animation/Fwd.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/Fwd.h"
#include "src/Toolkit/Core/TaBehaviourExtensions.h"

namespace Olvarn {

class TaBehaviour : public engine::Component {
protected:
    // The rigid body on this object (field-cached).
    engine::Handle<engine::RigidBody> _rigidbody();
    // The collider on this object (field-cached).
    engine::Handle<engine::Collider> _collider();
    // The animator on this object, else on an active descendant (field-cached).
    engine::Handle<engine::Animator> _animator();

    // This object only.
    template <class T>
    engine::Handle<T> ReturnOrGet(engine::Handle<T>& field) const {
        if (!field.IsSet()) field = sceneObject().GetComponent<T>();
        return field;
    }
    // This object, then its active descendants.
    template <class T>
    engine::Handle<T> ReturnOrGetChildren(engine::Handle<T>& field) const {
        if (!field.IsSet()) field = GetSelfOfChildrenGetComponent<T>(*this);
        return field;
    }
    // This object, then its active ancestors.
    template <class T>
    engine::Handle<T> ReturnOrGetParent(engine::Handle<T>& field) const {
        if (!field.IsSet()) field = GetSelfOrParentComponent<T>(*this);
        return field;
    }

    template <class T>
    engine::Handle<T> ReturnOrGet() {
        return Cached<T>([this](engine::Handle<T>& field) { return ReturnOrGet(field); });
    }
    template <class T>
    engine::Handle<T> ReturnOrGetChildren() {
        return Cached<T>([this](engine::Handle<T>& field) { return ReturnOrGetChildren(field); });
    }
    template <class T>
    engine::Handle<T> ReturnOrGetParent() {
        return Cached<T>([this](engine::Handle<T>& field) { return ReturnOrGetParent(field); });
    }

private:
    template <class T, class Lookup>
    engine::Handle<T> Cached(Lookup&& lookup) {
        const auto it = _components.find(typeid(T));
        if (it != _components.end()) return std::any_cast<const engine::Handle<T>&>(it->second);
        engine::Handle<T> empty;
        engine::Handle<T> found = lookup(empty);
        _components.emplace(typeid(T), found);
        return found;
    }

    engine::Handle<engine::RigidBody> _rigidbodyInternal;
    engine::Handle<engine::Collider> _colliderInternal;
    engine::Handle<engine::Animator> _animatorInternal;
    std::unordered_map<std::type_index, std::any> _components;
};

}  // namespace Olvarn
