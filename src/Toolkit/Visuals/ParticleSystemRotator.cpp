/*
 * Hands each target particle system its own range of start angles, then restarts the system on the
 * own object. The overload with a position moves the object and then delegates to the other one.
 */
#include "src/Toolkit/Visuals/ParticleSystemRotator.h"

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace Olvarn {

engine::ParticleSystem& ParticleSystemRotator::_root() {
    if (!_rootInternal.IsSet()) {
        engine::ParticleSystem* own = sceneObject().GetComponent<engine::ParticleSystem>();
        if (!own) {
            throw engine::NullReferenceError("ParticleSystemRotator '" + sceneObject().name() +
                                             "': no particle system on its object");
        }
        _rootInternal = engine::Handle<engine::ParticleSystem>(own);
    }
    return *_rootInternal;
}

void ParticleSystemRotator::Play(float rotation, float range) {
    float r = rotation;
    const float h = range * 0.5f;
    for (const auto& target : _targets) {
        // The step is taken before use, so a rotation of 90 centres the first target on 20 degrees
        // and the second on -50.
        r -= 70.f;
        target->SetStartRotation((r - h) / 180.f * 3.1415927f, (r + h) / 180.f * 3.1415927f);
    }
    // Restarting comes last so that the new play starts with the angles just set.
    _root().Restart(true);
}

void ParticleSystemRotator::Play(engine::Vec3 position, float rotation, float range) {
    transform().SetPosition(position);
    Play(rotation, range);
}

}  // namespace Olvarn
