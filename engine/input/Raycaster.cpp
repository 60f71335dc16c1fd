/*
 * Keeps a raycaster registered with its world's pointer system while enabled; disabling copes with
 * the system not being found.
 */
#include "engine/input/Raycaster.h"

#include "engine/core/World.h"
#include "engine/input/PointerSystem.h"

namespace engine {

void Raycaster::OnEnabled() {
    world().System<PointerSystem>().AddRaycaster(*this);
}

void Raycaster::OnDisabled() {
    if (auto* system = world().FindSystem<PointerSystem>()) system->RemoveRaycaster(*this);
}

}  // namespace engine
