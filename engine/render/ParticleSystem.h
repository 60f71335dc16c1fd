#pragma once
// A CPU particle emitter: emits camera-facing quads from its object's position into a cone
// around its forward axis, moves them by their speed and gravity and fades them out over their
// lifetime. Particles live in a pool sized once by `maxParticles`; stepping allocates nothing.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

// A value drawn uniformly between two constants each time it is used (equal ends: a constant).
struct ParticleRange {
    float min = 0, max = 0;
    void VisitFields(FieldVisitor& visitor);
    friend bool operator==(const ParticleRange&, const ParticleRange&) = default;
};

struct Particle {
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    float rotation = 0;  // radians, about the view axis
    float size = 1;
    float age = 0;
    float lifetime = 1;
    Color color = Color::White();
};

class ParticleSystem final : public Renderer {
public:
    ENGINE_COMPONENT(ParticleSystem)

    // Starts emitting (again from time 0 when stopped); a system that already plays goes on
    // unchanged. With `withChildren`, also every particle system on the object's descendants,
    // active or not.
    void Play(bool withChildren = true);
    // Begins a new play at once, also while one runs: time starts again at 0 and the start burst
    // is emitted again from where the object is now; particles already alive finish their lives.
    void Restart(bool withChildren = true);
    // Stops emitting; live particles finish their lives unless `clear` removes them at once.
    void Stop(bool withChildren = true, bool clear = false);
    // Removes every live particle.
    void Clear(bool withChildren = true);
    // Emits `count` particles at once (beyond the pool's free slots they are dropped).
    void Emit(int count);
    [[nodiscard]] bool isPlaying() const noexcept { return _playingInternal; }
    // Playing, or stopped with particles still alive.
    [[nodiscard]] bool isAlive() const noexcept { return _playingInternal || _liveCount > 0; }
    [[nodiscard]] int particleCount() const noexcept { return _liveCount; }
    // Seconds since the current play began.
    [[nodiscard]] float time() const noexcept { return _timeInternal; }
    // The live particles, in no particular order.
    [[nodiscard]] std::span<const Particle> particles() const noexcept {
        return {_poolInternal.data(), static_cast<std::size_t>(_liveCount)};
    }

    // Start rotation of new particles in radians, drawn between the two ends.
    [[nodiscard]] ParticleRange startRotation() const noexcept { return _startRotation; }
    void SetStartRotation(float radians) noexcept { _startRotation = {radians, radians}; }
    void SetStartRotation(float minRadians, float maxRadians) noexcept {
        _startRotation = {minRadians, maxRadians};
    }
    [[nodiscard]] ParticleRange startLifetime() const noexcept { return _startLifetime; }
    void SetStartLifetime(ParticleRange seconds) noexcept { _startLifetime = seconds; }
    [[nodiscard]] ParticleRange startSpeed() const noexcept { return _startSpeed; }
    void SetStartSpeed(ParticleRange unitsPerSecond) noexcept { _startSpeed = unitsPerSecond; }
    [[nodiscard]] ParticleRange startSize() const noexcept { return _startSize; }
    void SetStartSize(ParticleRange units) noexcept { _startSize = units; }
    [[nodiscard]] Color startColor() const noexcept { return _startColor; }
    void SetStartColor(Color color) noexcept { _startColor = color; }
    // Particles per second while playing.
    [[nodiscard]] float emissionRate() const noexcept { return _emissionRate; }
    void SetEmissionRate(float perSecond) noexcept { _emissionRate = perSecond; }
    // Particles emitted at once when a play begins.
    [[nodiscard]] int burstCount() const noexcept { return _burstCount; }
    void SetBurstCount(int count) noexcept { _burstCount = count; }
    // Seconds of one emission cycle; a looping system starts the next cycle, another stops.
    [[nodiscard]] float duration() const noexcept { return _duration; }
    void SetDuration(float seconds) noexcept { _duration = seconds; }
    [[nodiscard]] bool looping() const noexcept { return _looping; }
    void SetLooping(bool looping) noexcept { _looping = looping; }
    [[nodiscard]] bool playOnEnable() const noexcept { return _playOnEnable; }
    void SetPlayOnEnable(bool play) noexcept { _playOnEnable = play; }
    // Half angle of the emission cone in degrees (0: straight along forward).
    [[nodiscard]] float coneAngle() const noexcept { return _coneAngle; }
    void SetConeAngle(float degrees) noexcept { _coneAngle = degrees; }
    // Units per second squared along world -y.
    [[nodiscard]] float gravity() const noexcept { return _gravity; }
    void SetGravity(float unitsPerSecondSquared) noexcept { _gravity = unitsPerSecondSquared; }
    [[nodiscard]] int maxParticles() const noexcept { return _maxParticles; }
    // Resizes the pool (InvalidArgumentError when negative); live particles beyond it are dropped.
    void SetMaxParticles(int count);

    // Advances the simulation by `deltaSeconds` (the render system calls it once per frame with
    // the scaled delta).
    void Simulate(float deltaSeconds);

    // The box of the live particles, or a point at the object's position when there are none.
    [[nodiscard]] Bounds bounds() const override;
    void VisitFields(FieldVisitor& visitor) override;
    void OnEnabled() override;

private:
    void EmitOne();
    void BeginPlay();
    template <class Fn>
    void ForEachSystem(bool withChildren, Fn&& fn);

    ParticleRange _startLifetime{1.f, 1.f};
    ParticleRange _startSpeed{2.f, 2.f};
    ParticleRange _startSize{0.2f, 0.2f};
    ParticleRange _startRotation{0.f, 0.f};
    Color _startColor = Color::White();
    float _emissionRate = 10.f;
    int _burstCount = 0;
    float _duration = 1.f;
    bool _looping = true;
    bool _playOnEnable = false;
    float _coneAngle = 25.f;
    float _gravity = 0.f;
    int _maxParticles = 256;

    std::vector<Particle> _poolInternal;
    int _liveCount = 0;
    bool _playingInternal = false;
    float _timeInternal = 0;
    float _emitDebtInternal = 0;
};

}  // namespace engine
