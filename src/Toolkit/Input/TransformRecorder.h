#pragma once
// Records an object's local pose at times the caller gives and plays it back later, blending
// between the two records around each requested time: replays of a motion. A Manager drives
// any number of recorders together; recorders act only through it.
//
// Histories are expected in non-decreasing time order (the caller records with increasing
// times); nothing checks it. Playback keeps a hint next to the last segment it used, so steadily
// increasing (or decreasing) times cost O(1) per step. Histories grow without limit.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fwd.h"
#include "engine/core/Math.h"

namespace engine {}

namespace Olvarn {

class TransformRecorder final : public engine::Component {
public:
    ENGINE_COMPONENT(TransformRecorder)

    // One record: the caller's time stamp (any unit) and the local pose.
    struct Param {
        float time = 0;
        engine::Vec3 position{0, 0, 0};
        engine::Quat rotation{0, 0, 0, 0};
        engine::Vec3 scale{0, 0, 0};

        // Time, position and scale linearly at `normalized` clamped to [0, 1]; the rotation by
        // normalised linear interpolation along the shorter arc.
        [[nodiscard]] static Param Lerp(const Param& from, const Param& to, float normalized);
        void VisitFields(engine::FieldVisitor& visitor);
    };

    // Implemented by components that want to know when forced playback starts on their object.
    class IPlayEvent {
    public:
        virtual ~IPlayEvent() = default;
        virtual void StartPlay() = 0;
    };

    // Drives a set of recorders. It only holds handles: a recorder destroyed elsewhere must be
    // forgotten with Format before the next call, which otherwise fails with the engine's
    // DestroyedObjectError.
    class Manager {
    public:
        // True when the recorder was not in the set yet.
        bool AddRecorder(TransformRecorder& recorder);
        // Adds every recorder on `root` and its descendants (inactive ones too with
        // `includeInactive`); returns how many were new.
        int FindRecorders(const engine::SceneObject& root, bool includeInactive);
        void Record(float time);
        // Resets every recorder's hint; with `forceMode` also hands each object over to
        // playback: rigid bodies (3D and 2D) turn kinematic, the animator and the
        // path-following agent are disabled, and an IPlayEvent on the object is told. Nothing
        // undoes this when playback ends.
        void StartPlay(bool forceMode);
        void Play(float time);
        void ClearHistory();
        // Forgets every recorder; the recorders and their histories stay.
        void Format();

        [[nodiscard]] std::size_t size() const noexcept { return _recorders.size(); }

    private:
        std::vector<engine::Handle<TransformRecorder>> _recorders;
        std::unordered_set<std::uint64_t> _known;  // slot and generation of each recorder
    };

    // Adds a new recorder to the object and to each of its active descendants (depth first),
    // also where one is already present; returns the new recorders.
    static std::vector<TransformRecorder*> AddRecorderSelfAndChildren(engine::Transform& transform);

    // The records in the order they were made.
    [[nodiscard]] const std::vector<Param>& history() const noexcept { return _history; }
    // Where the next playback step starts its search.
    [[nodiscard]] int lastPlayIndex() const noexcept { return _lastPlayIndex; }

private:
    void Record(float time);
    void Clear();
    void StartPlay(bool forceMode);
    // Applies the pose found for the time (whatever the search reported) and keeps its index as
    // the next hint. An empty history gives the all-zero record: record before playing.
    void Play(float time);
    void Apply(const Param& param);
    // The pose at `time`, searching from `index`. True when it was blended between two records;
    // false before the first record (the first, index 0), after the last (the last, index n),
    // or with no records (all zeros, index -1).
    bool TryGetParam(float time, int index, Param& result, int& newIndex) const;

    std::vector<Param> _history;
    int _lastPlayIndex = 0;
};

}  // namespace Olvarn
