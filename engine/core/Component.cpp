#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const noexcept {
    return _object->transform();
}

World& Component::world() const noexcept {
    return _object->world();
}

void Component::SetEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!_object->activeInHierarchy() || IsDestroyed()) return;
    if (enabled) {
        world().ComponentBecameActive(*this);
    } else {
        world().ComponentBecameInactive(*this);
    }
}

}  // namespace engine
