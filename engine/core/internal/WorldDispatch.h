#pragma once
// Internal to engine/core: the hook dispatch that scene objects and components drive as they turn
// active or inactive. Only the module's .cpp files include this header; game code reaches the
// hooks through SetActive, SetEnabled and AddComponent.
#include "engine/core/World.h"

namespace engine::core_detail {

class WorldDispatch {
public:
    // Runs the created and enabled hooks as its world's rules say, and queues the first frame.
    static void ComponentBecameActive(World& world, Component& component) {
        world.ComponentBecameActive(component);
    }
    // Runs OnDisabled; callers check that it was enabled.
    static void ComponentBecameInactive(World& world, Component& component) {
        world.ComponentBecameInactive(component);
    }
    // An object left the live hierarchy: what holds components checks them again.
    static void ObjectDeactivated(World& world) noexcept { ++world._deactivationEpoch; }
};

}  // namespace engine::core_detail
