/*
 * Reaches transform and world through the owning object, which must be set beforehand, and reports
 * enabled changes to the world.
 */
#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/core/internal/WorldDispatch.h"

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
    // The new flag is already stored; under an inactive object only the notice is skipped.
    if (!_object->activeInHierarchy() || IsDestroyed()) return;
    if (enabled) {
        core_detail::WorldDispatch::ComponentBecameActive(world(), *this);
    } else {
        core_detail::WorldDispatch::ComponentBecameInactive(world(), *this);
    }
}

}  // namespace engine
