#pragma once
// Plays one particle system at queued positions, one position per frame (after all per-frame
// updates), so that many plays asked for in one frame spread over the following frames instead
// of piling onto one spot. Each play restarts the effect at its position (see
// BundleParticleManager.h on replays).
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"
#include "src/Toolkit/Visuals/RingQueue.h"

namespace Olvarn {

class ParticleSystemPlayQueue final : public engine::Component {
public:
    ENGINE_COMPONENT(ParticleSystemPlayQueue)

    // Queues a play at `position` (world).
    void Play(engine::Vec3 position) { _positionQueue.Enqueue(position); }
    [[nodiscard]] std::size_t queuedCount() const noexcept { return _positionQueue.size(); }

    void OnAfterFrame() override;
    void VisitFields(engine::FieldVisitor& v) override { v("_particleSystem", _particleSystem); }

private:
    engine::Handle<engine::ParticleSystem> _particleSystem;
    RingQueue<engine::Vec3> _positionQueue;
};

}  // namespace Olvarn
