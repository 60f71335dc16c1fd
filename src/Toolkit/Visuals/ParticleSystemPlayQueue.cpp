/*
 * Takes one waiting position per frame, moves the particle system there and restarts it.
 */
#include "src/Toolkit/Visuals/ParticleSystemPlayQueue.h"

#include "engine/core/Transform.h"

namespace Olvarn {

void ParticleSystemPlayQueue::OnAfterFrame() {
    if (_positionQueue.empty()) return;
    engine::ParticleSystem& system = *_particleSystem;
    // The move precedes the restart, so the new play begins at the new place.
    system.transform().SetPosition(_positionQueue.Dequeue());
    system.Restart(true);
}

}  // namespace Olvarn
