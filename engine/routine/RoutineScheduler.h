#pragma once
// The engine system that owns running routines and resumes them in the frame's routine step
// (and end-of-frame waits at the end of the frame).
//
// Running routines lie in one array in start order, holding only what a step reads, so a routine
// step walks contiguous memory; their frames come from a pool in the same order. A routine that
// ends leaves a hole until the end of the step, which closes the holes and points the moved
// routines' frames at their new places. Handles find routines through slots that never move.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/PoolUse.h"
#include "engine/core/World.h"
#include "engine/routine/Routine.h"

namespace engine {

// One running routine, as the routine step reads it.
struct RoutineTask : RoutineWaitState {
    std::uint32_t slot = 0;
    Routine::Handle current;  // the innermost routine running: a sub-step's, or the top one's
};
static_assert(sizeof(RoutineTask) <= 24, "what a step reads and nothing else");

// What a handle finds a routine by, and what the step reads only on owner checks and the waits
// for conditions or other routines.
struct RoutineSlot {
    static constexpr std::uint32_t kNoTask = 0xffffffffu;
    std::uint32_t generation = 1;
    std::uint32_t task = kNoTask;  // index into the running routines while it runs
    std::uint32_t ownerDeactivations = 0;
    Routine::Handle top;  // the routine started, whose frame holds those of its sub-steps
    Handle<Component> owner;
    std::function<bool()> condition;
    RoutineHandle awaited;
};

class RoutineScheduler final : public WorldSystem {
public:
    explicit RoutineScheduler(World& world);
    ~RoutineScheduler() override;

    RoutineHandle Start(Component& owner, Routine routine);
    void StopAll(const Component& owner);
    [[nodiscard]] int CountFor(const Component& owner) const;
    [[nodiscard]] bool IsRunning(RoutineHandle handle) const noexcept;
    void Stop(RoutineHandle handle) noexcept;
    [[nodiscard]] std::size_t runningCount() const noexcept { return _running; }

    // Room for `routines` running at once, so that starting them never grows the storage.
    void Reserve(std::size_t routines);
    // In routines running at once.
    [[nodiscard]] PoolUse use() const noexcept;

    void SetWaitForEndOfFrame(RoutineTask& task) noexcept;
    void SetWaitUntil(RoutineTask& task, std::function<bool()> condition);
    void SetAwaited(RoutineTask& task, RoutineHandle awaited) noexcept;
    [[nodiscard]] const Component* OwnerOf(const RoutineTask& task) const noexcept;
    // Sets one of the Ending flags: the routine ends once it is not resuming.
    void MarkEnding(RoutineTask& task, RoutineFlags::Value why) noexcept;

private:
    void Step();
    void EndOfFrameStep();
    // Resumes the routines in [from, end) whose wait is over; with `kCheckOwners` false, stops
    // after a resume that deactivated an object and returns the index to go on from.
    template <bool kCheckOwners>
    std::size_t ResumeReady(std::size_t from, std::size_t end, std::uint64_t epochAtStart);
    // Whether the wait of the routine at `index` is over, for waits other than the next frame;
    // one that is over is cleared. A condition that throws fails the routine.
    bool ReadySlow(std::size_t index);
    // Resumes the routine at `index`; the scheduler's clock must be set.
    void Resume(std::size_t index);
    void Finish(std::size_t index) noexcept;
    // Whether the routine at `index` is in the middle of a step, so that ending it must wait.
    [[nodiscard]] bool IsResuming(std::size_t index) const noexcept;
    [[nodiscard]] bool OwnerGone(const RoutineTask& task) const noexcept;
    [[nodiscard]] const RoutineSlot* SlotOf(RoutineHandle handle) const noexcept;
    // Room for one more running routine: closes the holes when it may, else grows.
    void MakeRoom();
    void Grow(std::size_t capacity);
    void CloseHoles() noexcept;
    // Points the frames of the routine at `index` at its task.
    void Repoint(std::size_t index) noexcept;

    static constexpr std::size_t kNotResuming = ~std::size_t{0};
    // A routine's step that starts another runs the other's first step inside it.
    struct OuterResume {
        std::size_t index;
        const OuterResume* outer;
    };

    World& _world;
    std::vector<RoutineTask> _tasks;  // running, in start order, and holes
    std::deque<RoutineSlot> _slots;   // stable addresses: a condition may run while slots are added
    std::vector<std::uint32_t> _freeSlots;
    std::size_t _running = 0;
    std::size_t _holes = 0;
    std::size_t _peak = 0;
    int _growths = 0;
    // Walks over the array on the stack (steps, first steps, stopping): holes stay open
    // meanwhile, so indices hold.
    int _walking = 0;
    std::size_t _resuming = kNotResuming;  // the routine whose step is running, innermost
    const OuterResume* _outerResumes = nullptr;
    // Routines with an Ending flag, not yet ended: most resumes need not read their flags.
    std::size_t _pendingEnds = 0;
    std::uint64_t _checkedEpoch = 0;   // world deactivation epoch when every owner was checked
    std::size_t _endOfFrameWaits = 0;  // waits set since the last end-of-frame pass
    // The routines started in frame `_startFrame` begin at `_firstStartedInFrame`; they had their
    // first step in it, so that frame's routine step stops before them.
    std::int64_t _startFrame = -1;
    std::size_t _firstStartedInFrame = 0;
};

}  // namespace engine
