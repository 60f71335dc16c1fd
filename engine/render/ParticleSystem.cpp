/*
 * Steps a packed pool of particles on the CPU: slots 0 to _liveCount - 1 are alive and the rest
 * are free. Play and Restart lead to BeginPlay, which fires the start burst; Simulate then ages,
 * moves and removes particles before it emits the ones now due. Every new particle goes through
 * Emit, which holds the pool limit, and then EmitOne. Positions are in world space, so moving the
 * object leaves live particles where they are.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// Particles draw from their own generator so that what is on screen never shifts the shared
// random sequence the game logic depends on.
float Draw(const ParticleRange& range) {
    // One generator serves every system, so the values one emitter gets depend on how often the
    // others draw.
    static std::uint64_t state = 0x9E3779B97F4A7C15ull;
    if (range.min == range.max) return range.min;
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top 24 bits fit a float exactly and give a unit in [0, 1); a unit of 0.5 in the range 2
    // to 4 yields 3.
    const float unit = static_cast<float>(state >> 40) / static_cast<float>(1ull << 24);
    return range.min + (range.max - range.min) * unit;
}

}  // namespace

void ParticleRange::VisitFields(FieldVisitor& visitor) {
    visitor("min", min);
    visitor("max", max);
}

namespace {

// Walks the tree in place: effects are replayed every frame, so this must not allocate.
template <class Fn>
void ForEachParticleSystem(const SceneObject& object, Fn& fn) {
    for (const auto& component : object.components()) {
        if (component->IsDestroyed()) continue;
        if (auto* system = dynamic_cast<ParticleSystem*>(component.get())) fn(*system);
    }
    for (const auto& child : object.children()) {
        if (!child->IsDestroyed()) ForEachParticleSystem(*child, fn);
    }
}

}  // namespace

template <class Fn>
void ParticleSystem::ForEachSystem(bool withChildren, Fn&& fn) {
    if (!withChildren) {
        fn(*this);
        return;
    }
    ForEachParticleSystem(sceneObject(), fn);
}

void ParticleSystem::BeginPlay() {
    _playingInternal = true;
    _timeInternal = 0;
    // The fraction left from an earlier play must not bring the first particle forward.
    _emitDebtInternal = 0;
    Emit(_burstCount);
}

void ParticleSystem::Play(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& system) {
        if (!system._playingInternal) system.BeginPlay();
    });
}

void ParticleSystem::Restart(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& system) { system.BeginPlay(); });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForEachSystem(withChildren, [clear](ParticleSystem& system) {
        system._playingInternal = false;
        if (clear) system._liveCount = 0;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& system) { system._liveCount = 0; });
}

void ParticleSystem::SetMaxParticles(int count) {
    if (count < 0)
        throw InvalidArgumentError(Str("ParticleSystem::SetMaxParticles: ", count, " is negative"));
    _maxParticles = count;
    _liveCount = std::min(_liveCount, count);
    _poolInternal.resize(static_cast<std::size_t>(count));
}

void ParticleSystem::Emit(int count) {
    // The pool starts empty while the limit starts at 256, so the first call sizes it, even with a
    // count of 0.
    if (_poolInternal.size() != static_cast<std::size_t>(_maxParticles)) {
        _poolInternal.resize(static_cast<std::size_t>(_maxParticles));
    }
    for (int i = 0; i < count && _liveCount < _maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    Particle& p = _poolInternal[static_cast<std::size_t>(_liveCount++)];
    const Transform& t = transform();
    // A direction inside the cone around forward: tilt by up to the cone angle, spin around.
    const float tilt = glm::radians(Draw({0, _coneAngle}));
    const float spin = Draw({0, 6.2831853f});
    // Tilt is uniform in angle, not in area, so directions crowd towards the axis; a tilt of 0
    // gives (0, 0, 1).
    const Vec3 local{std::sin(tilt) * std::cos(spin), std::sin(tilt) * std::sin(spin),
                     std::cos(tilt)};
    p.position = t.position();
    p.velocity = t.rotation() * local * Draw(_startSpeed);
    p.rotation = Draw(_startRotation);
    p.size = Draw(_startSize);
    // The floor keeps the fade's age / lifetime from dividing by zero.
    p.lifetime = std::max(1e-3f, Draw(_startLifetime));
    p.age = 0;
    p.color = _startColor;
}

void ParticleSystem::Simulate(float deltaSeconds) {
    // Age and move the live particles; a dead one swaps with the last live one.
    const Vec3 gravity{0, -_gravity, 0};
    for (int i = 0; i < _liveCount;) {
        Particle& p = _poolInternal[static_cast<std::size_t>(i)];
        p.age += deltaSeconds;
        if (p.age >= p.lifetime) {
            // The index stays put, because the particle moved into this slot has not been stepped
            // yet.
            p = _poolInternal[static_cast<std::size_t>(--_liveCount)];
            continue;
        }
        p.velocity += gravity * deltaSeconds;
        p.position += p.velocity * deltaSeconds;
        ++i;
    }
    if (!_playingInternal) return;
    _timeInternal += deltaSeconds;
    _emitDebtInternal += _emissionRate * deltaSeconds;
    // Whole particles are emitted and the fraction is kept: at 10 per second and 0.016 s steps the
    // debt reaches 1.12 on the seventh step, emits one and keeps 0.12.
    const int due = static_cast<int>(_emitDebtInternal);
    _emitDebtInternal -= static_cast<float>(due);
    Emit(due);
    if (_timeInternal >= _duration) {
        if (_looping) {
            // The overshoot carries into the next cycle, 1.05 s of a 1 s cycle becoming 0.05; a
            // step spanning several cycles still fires one burst.
            _timeInternal = std::fmod(_timeInternal, std::max(_duration, 1e-3f));
            Emit(_burstCount);
        } else {
            _playingInternal = false;
        }
    }
}

Bounds ParticleSystem::bounds() const {
    if (_liveCount == 0) return {transform().position(), Vec3{0}};
    const auto live = particles();
    // Starting from a live particle keeps the box from stretching to the object's position.
    Bounds box{live.front().position, Vec3{0}};
    float widest = 0;
    for (const Particle& p : live) {
        box.Encapsulate(p.position);
        widest = std::max(widest, p.size);
    }
    box.extents += Vec3(widest * 0.5f);
    return box;
}

void ParticleSystem::VisitFields(FieldVisitor& visitor) {
    Renderer::VisitFields(visitor);
    visitor("_startLifetime", _startLifetime);
    visitor("_startSpeed", _startSpeed);
    visitor("_startSize", _startSize);
    visitor("_startRotation", _startRotation);
    visitor("_startColor", _startColor);
    visitor("_emissionRate", _emissionRate);
    visitor("_burstCount", _burstCount);
    visitor("_duration", _duration);
    visitor("_looping", _looping);
    visitor("_playOnEnable", _playOnEnable);
    visitor("_coneAngle", _coneAngle);
    visitor("_gravity", _gravity);
    visitor("_maxParticles", _maxParticles);
}

void ParticleSystem::OnEnabled() {
    Renderer::OnEnabled();
    // Descendants are left to their own play-on-enable setting.
    if (_playOnEnable) Play(false);
}

}  // namespace engine
