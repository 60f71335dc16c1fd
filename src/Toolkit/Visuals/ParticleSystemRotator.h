#pragma once
// Aims a group of particle systems: each target's start rotation is drawn from a spread around
// an angle that turns 70 degrees further for every target, then the own system plays with its
// children (restarting when it already plays, see BundleParticleManager.h on replays).
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"

namespace Olvarn {

class ParticleSystemRotator final : public engine::Component {
public:
    ENGINE_COMPONENT(ParticleSystemRotator)

    // Degrees. Target i (from 0) gets start rotations between (rotation - 70 (i + 1) - range / 2)
    // and (rotation - 70 (i + 1) + range / 2), in radians. Needs a particle system on the own
    // object (NullReferenceError otherwise).
    void Play(float rotation, float range);
    // Moves the own object to `position` (world) first.
    void Play(engine::Vec3 position, float rotation, float range);

    void VisitFields(engine::FieldVisitor& v) override { v("_targets", _targets); }

private:
    [[nodiscard]] engine::ParticleSystem& _root();

    std::vector<engine::Handle<engine::ParticleSystem>> _targets;
    engine::Handle<engine::ParticleSystem> _rootInternal;
};

}  // namespace Olvarn
