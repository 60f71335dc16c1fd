#pragma once
// Scene objects: named nodes of the scene tree that own their components and children.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fwd.h"
#include "engine/core/Transform.h"

namespace engine {

class SceneObject final : public EngineObject {
public:
    // Use World::CreateObject or Instantiate; a new object is active and has a Transform.
    SceneObject(World& world, std::string name);
    ~SceneObject() override;

    [[nodiscard]] const std::string& name() const noexcept { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    [[nodiscard]] World& world() const noexcept { return *_world; }
    [[nodiscard]] Scene* scene() const noexcept { return _scene; }

    // Own flag vs. active in the hierarchy (own flag set, every ancestor active, in a live scene).
    [[nodiscard]] bool activeSelf() const noexcept { return _activeSelf; }
    [[nodiscard]] bool activeInHierarchy() const noexcept { return _activeInHierarchy; }
    void SetActive(bool active);
    // Counts the times this object stopped being active in the hierarchy (routines use it).
    [[nodiscard]] std::uint32_t deactivationCount() const noexcept { return _deactivationCount; }
    // Changes whenever a component is added to this object or removed from it, so that a cache of
    // its components knows when to look again.
    [[nodiscard]] std::uint32_t componentsVersion() const noexcept { return _componentsVersion; }

    [[nodiscard]] int layer() const noexcept { return _layer; }
    void SetLayer(int layer);  // 0..31, InvalidArgumentError otherwise

    [[nodiscard]] Transform& transform() const noexcept { return *_transform; }
    [[nodiscard]] SceneObject* parent() const noexcept { return _parent; }
    [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& children() const noexcept {
        return _children;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const noexcept {
        return _components;
    }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component& AddComponent(std::unique_ptr<Component> component);

    // `component` as a T, or nullptr. A final component type is matched by its exact type,
    // which costs far less than a dynamic_cast searching the class hierarchy.
    template <class T>
    [[nodiscard]] static T* ComponentAs(Component* component) noexcept {
        if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>) {
            return typeid(*component) == typeid(T) ? static_cast<T*>(component) : nullptr;
        } else {
            return dynamic_cast<T*>(component);
        }
    }
    // First component of type T (a class or an interface) on this object, or nullptr.
    template <class T>
    [[nodiscard]] T* GetComponent() const {
        for (const auto& component : _components) {
            if (component->IsDestroyed()) continue;
            if (auto* found = ComponentAs<T>(component.get())) return found;
        }
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& component : _components) {
            if (component->IsDestroyed()) continue;
            if (auto* found = ComponentAs<T>(component.get())) out.push_back(found);
        }
    }
    template <class T>
    [[nodiscard]] std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    // Depth first, this object first; inactive objects are skipped unless `includeInactive`
    // (this object itself is searched when it is inactive only with `includeInactive`).
    template <class T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (T* found = GetComponent<T>()) return found;
        for (const auto& child : _children) {
            if (child->IsDestroyed()) continue;
            if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return;
        GetComponents(out);
        for (const auto& child : _children) {
            if (!child->IsDestroyed()) child->GetComponentsInChildren(out, includeInactive);
        }
    }
    template <class T>
    [[nodiscard]] std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }
    // This object, then its ancestors.
    template <class T>
    [[nodiscard]] T* GetComponentInParent() const {
        for (const SceneObject* at = this; at; at = at->_parent) {
            if (T* found = at->GetComponent<T>()) return found;
        }
        return nullptr;
    }

    // Invokes the named method on every component that handles it; returns how many did.
    int SendMessage(std::string_view message);
    // The same with an argument (Component::HandleMessageWithArgument).
    int SendMessage(std::string_view message, const MessageArgument& argument);

private:
    friend class World;
    friend class Transform;
    friend class Scene;
    friend class ComponentLifecycle;

    void RefreshActiveInHierarchy();
    // Moves this object (with its subtree) to the end of `parent`'s children, or of `scene`'s
    // roots when `parent` is null. Hooks are the caller's business.
    void MoveTo(SceneObject* parent, Scene* scene);
    // Removes this object from its siblings and hands over its ownership.
    std::unique_ptr<SceneObject> TakeFromSiblings();
    void SetSceneRecursive(Scene* scene) noexcept;
    std::vector<std::unique_ptr<SceneObject>>& siblings() noexcept;

    World* _world;
    Scene* _scene = nullptr;
    std::string _name;
    SceneObject* _parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Transform* _transform;
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    std::uint32_t _deactivationCount = 0;
    std::uint32_t _componentsVersion = 0;
};

namespace detail {
template <class T>
T* CastTarget(EngineObject* target) {
    if (auto* direct = dynamic_cast<T*>(target)) return direct;
    if constexpr (!std::is_same_v<T, SceneObject>) {
        if (auto* object = dynamic_cast<SceneObject*>(target)) return object->GetComponent<T>();
    }
    if constexpr (std::is_same_v<T, SceneObject>) {
        if (auto* component = dynamic_cast<Component*>(target)) return &component->sceneObject();
    }
    return nullptr;
}
}  // namespace detail

}  // namespace engine
