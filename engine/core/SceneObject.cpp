/*
 * Keeps the scene tree consistent: who owns each object, which scene it belongs to and whether it
 * is active. Active state flows down from a live scene through the parents, and each change is
 * passed to the components through WorldDispatch before the children are visited. Those calls can
 * change the tree while it is being walked, so the loops go by index and recheck state after each
 * call.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/core/internal/WorldDispatch.h"

namespace engine {

SceneObject::SceneObject(World& world, std::string name) : _world(&world), _name(std::move(name)) {
    auto transform = std::make_unique<Transform>();
    // The raw pointer stays valid after the move below, which transfers ownership but leaves the
    // Transform where it is.
    _transform = transform.get();
    _transform->_object = this;
    _components.push_back(std::move(transform));
}

SceneObject::~SceneObject() {
    // Children first, so no child outlives the components it may point at.
    _children.clear();
    _components.clear();
}

// Under an inactive parent only the own flag changes; the refresh finds the same combined state
// and stops.
void SceneObject::SetActive(bool active) {
    if (active == _activeSelf) return;
    _activeSelf = active;
    RefreshActiveInHierarchy();
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        throw InvalidArgumentError(
            Str("SceneObject::SetLayer: layer ", layer, " of '", _name, "' is outside 0..31"));
    }
    _layer = layer;
}

void SceneObject::RefreshActiveInHierarchy() {
    if (IsDestroyed()) return;
    // A root takes its state from its scene, so an object with no scene, or in one that is not
    // live, is inactive.
    const bool parentActive = _parent ? _parent->_activeInHierarchy : (_scene && _scene->live());
    const bool active = _activeSelf && parentActive;
    // An unchanged result ends the walk here, as the children depend on nothing else above them.
    if (active == _activeInHierarchy) return;
    _activeInHierarchy = active;
    if (!active) {
        // Raised before the components are told, so their hooks already see the new count.
        ++_deactivationCount;
        core_detail::WorldDispatch::ObjectDeactivated(*_world);
    }
    // Indices, not iterators: hooks may add components or children.
    for (std::size_t i = 0; i < _components.size() && _activeInHierarchy == active; ++i) {
        Component& component = *_components[i];
        if (component.IsDestroyed()) continue;
        // Activation is reported for disabled components too, deactivation only for enabled ones.
        if (active) {
            core_detail::WorldDispatch::ComponentBecameActive(*_world, component);
        } else if (component.enabled()) {
            core_detail::WorldDispatch::ComponentBecameInactive(*_world, component);
        }
        if (IsDestroyed()) return;
    }
    if (_activeInHierarchy != active) return;  // a hook flipped us back; that call did the rest
    for (std::size_t i = 0; i < _children.size(); ++i) {
        _children[i]->RefreshActiveInHierarchy();
        if (IsDestroyed()) return;
    }
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) throw NullReferenceError("SceneObject::AddComponent: no component given");
    if (IsDestroyed()) {
        throw DestroyedObjectError(Str("SceneObject::AddComponent: '", _name, "' is destroyed"));
    }
    // Taken before the move, which leaves `component` null.
    Component& added = *component;
    added._object = this;
    _components.push_back(std::move(component));
    ++_componentsVersion;
    // Comes last so that hooks find the component already owned and listed.
    if (_activeInHierarchy) core_detail::WorldDispatch::ComponentBecameActive(*_world, added);
    return added;
}

int SceneObject::SendMessage(std::string_view message) {
    return SendMessage(message, MessageArgument{});
}

int SceneObject::SendMessage(std::string_view message, const MessageArgument& argument) {
    int handled = 0;
    // The size is read anew each round, so a component added by a handler gets the message as
    // well.
    for (std::size_t i = 0; i < _components.size(); ++i) {
        Component& component = *_components[i];
        if (component.IsDestroyed()) continue;
        GuardedCall(&component, [&] {
            if (component.HandleMessageWithArgument(message, argument)) ++handled;
        });
    }
    return handled;
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::siblings() noexcept {
    return _parent ? _parent->_children : _scene->_roots;
}

std::unique_ptr<SceneObject> SceneObject::TakeFromSiblings() {
    auto& list = siblings();
    auto it =
        std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    // Ownership is moved out before the erase, which would otherwise delete this object. The
    // object must be in the list.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    return owned;
}

void SceneObject::SetSceneRecursive(Scene* scene) noexcept {
    _scene = scene;
    for (auto& child : _children) child->SetSceneRecursive(scene);
}

void SceneObject::MoveTo(SceneObject* parent, Scene* scene) {
    // Must come first: the old list is found through _parent and _scene, which the next lines
    // overwrite. With a null parent, `scene` must not be null.
    std::unique_ptr<SceneObject> owned = TakeFromSiblings();
    _parent = parent;
    SetSceneRecursive(scene);
    (parent ? parent->_children : scene->_roots).push_back(std::move(owned));
}

}  // namespace engine
