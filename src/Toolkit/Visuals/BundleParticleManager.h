#pragma once
// Particle effects by kind: one particle system per kind, play requests queued per kind, and at
// most one request per kind played each time the owner processes the queues (usually once per
// frame), after moving that kind's system to the requested pose. No effect object is made per
// play.
//
// Replays: a kind's system is often still playing when its next request comes up. The engine's
// Play ignores a play while one runs, so every request here restarts the effect instead
// (ParticleSystem::Restart): the new burst starts at the new pose, and particles of the earlier
// play finish their lives where they are. Each request thus shows its own effect.
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ParticleSystem.h"
#include "src/Toolkit/Core/PRS.h"
#include "src/Toolkit/Visuals/RingQueue.h"

namespace Olvarn {

// Base of particle managers keyed by T.
template <class T>
class ParticleManager {
public:
    virtual ~ParticleManager() = default;
};

// The text a kind is reported by: ToString(kind) when the kind's namespace offers one (an enum's
// name, say), else its number or its streamed form; nothing for an empty optional or pointer.
template <class T>
[[nodiscard]] std::string ParticleTypeText(const T& kind) {
    if constexpr (requires {
                      { ToString(kind) } -> std::convertible_to<std::string>;
                  }) {
        return ToString(kind);
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(kind));
    } else if constexpr (std::is_pointer_v<T>) {
        return kind ? engine::Str(*kind) : std::string();
    } else if constexpr (requires {
                             kind.has_value();
                             *kind;
                         }) {
        return kind ? ParticleTypeText(*kind) : std::string();
    } else {
        return engine::Str(kind);
    }
}

// A saved plain object, meant to be a field of the component that owns it (which calls Init
// once and ProcessQueues every frame). T is compared with ==; kinds are few, so lookups walk the
// list.
template <class T>
class BundleParticleManager : public ParticleManager<T> {
public:
    class Bundle {
    public:
        Bundle() = default;
        Bundle(T particleType, engine::ParticleSystem* particle)
            : _particleType(particleType), _particle(particle) {}
        [[nodiscard]] const T& particleType() const noexcept { return _particleType; }
        [[nodiscard]] const engine::Handle<engine::ParticleSystem>& particle() const noexcept {
            return _particle;
        }
        void VisitFields(engine::FieldVisitor& v) {
            v("_particleType", _particleType);
            v("_particle", _particle);
        }

    private:
        T _particleType{};
        engine::Handle<engine::ParticleSystem> _particle;
    };

    [[nodiscard]] std::vector<Bundle>& bundles() noexcept { return _bundles; }
    [[nodiscard]] bool isInit() const noexcept { return _isInit; }

    // Registers every valid bundle once, in list order; later calls do nothing. A bundle without
    // a particle system is reported with "設定が不正です" and skipped. Each kind belongs in one
    // valid bundle at most (a repeated kind keeps the first).
    void Init() {
        if (_isInit) return;
        for (const Bundle& bundle : _bundles) {
            if (!bundle.particle().IsSet()) {
                engine::LogError("設定が不正です");
                continue;
            }
            if (Find(bundle.particleType())) continue;
            _dict.push_back({bundle.particleType(), bundle, {}});
        }
        _isInit = true;
    }

    // Queue a request for `particleType`. A kind that is not registered (never listed, listed
    // in an invalid bundle, or Init not run yet) is reported with
    // "設定されていないParticleTypeです:" and the kind, and nothing is queued.
    void Play(const T& particleType, engine::Vec3 position) {
        Queue(particleType, NullablePRS(position));
    }
    void Play(const T& particleType, engine::Vec3 position, engine::Quat rotation) {
        Queue(particleType, NullablePRS(position, rotation));
    }
    void Play(const T& particleType, engine::Vec3 position, engine::Quat rotation,
              engine::Vec3 scale) {
        Queue(particleType, NullablePRS(position, rotation, scale));
    }

    // Plays the oldest waiting request of every kind, kinds in registration order.
    void ProcessQueues() {
        for (Entry& entry : _dict) {
            if (!entry.queue.empty()) PlayInternal(entry, entry.queue.Dequeue());
        }
    }

    // Requests waiting for `particleType` (0 for an unregistered kind).
    [[nodiscard]] std::size_t QueuedCount(const T& particleType) const {
        const Entry* entry = Find(particleType);
        return entry ? entry->queue.size() : 0;
    }

    void VisitFields(engine::FieldVisitor& v) { v("_bundles", _bundles); }

private:
    struct Entry {
        T kind;
        Bundle bundle;
        RingQueue<NullablePRS> queue;
    };

    [[nodiscard]] const Entry* Find(const T& kind) const { return FindIn(_dict, kind); }
    [[nodiscard]] Entry* Find(const T& kind) { return FindIn(_dict, kind); }
    template <class Entries>
    [[nodiscard]] static auto* FindIn(Entries& entries, const T& kind) {
        for (auto& entry : entries) {
            if (entry.kind == kind) return &entry;
        }
        return static_cast<decltype(&entries.front())>(nullptr);
    }

    void Queue(const T& particleType, NullablePRS request) {
        Entry* entry = Find(particleType);
        if (!entry) {
            engine::LogError("設定されていないParticleTypeです:" + ParticleTypeText(particleType));
            return;
        }
        entry->queue.Enqueue(std::move(request));
    }

    // The request's parts that are present move the kind's system (position and rotation as
    // world values, scale as local scale); then the effect restarts with its children.
    static void PlayInternal(Entry& entry, const NullablePRS& param) {
        engine::ParticleSystem& system = *entry.bundle.particle();
        param.Set(system.transform());
        system.Restart(true);
    }

    std::vector<Bundle> _bundles;
    // The registered kinds with their bundles and waiting requests, in registration order (the
    // kind -> bundle and kind -> queue tables kept side by side).
    std::vector<Entry> _dict;
    bool _isInit = false;
};

}  // namespace Olvarn
