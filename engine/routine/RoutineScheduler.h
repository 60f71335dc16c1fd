#pragma once
// The engine system that owns running routines and resumes them in the frame's routine step
// (and end-of-frame waits at the end of the frame).
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/routine/Routine.h"

namespace engine {

// One running routine. The fields the frame loop reads come first.
struct RoutineTask : RoutineWaitState {
    Routine::Handle current;
    Routine::Handle top;
    std::uint64_t checkedEpoch = 0;  // world deactivation epoch at the last owner check
    std::int64_t lastResumedFrame = -1;
    // Cold: read on owner checks, waits for conditions or other routines, and bookkeeping.
    RoutineScheduler* scheduler = nullptr;
    Handle<Component> owner;
    std::uint32_t ownerDeactivations = 0;
    std::uint32_t generation = 1;
    std::uint32_t slot = 0;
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
    [[nodiscard]] std::size_t runningCount() const noexcept { return _active.size(); }

    void SetWaitForEndOfFrame(RoutineTask& task) noexcept;

private:
    void Step(bool endOfFrame);
    bool Ready(RoutineTask& task, bool endOfFrame);
    void Resume(RoutineTask& task);
    void Finish(RoutineTask& task) noexcept;
    [[nodiscard]] bool OwnerGone(const RoutineTask& task) const noexcept;
    RoutineTask* TaskOf(RoutineHandle handle) const noexcept;

    World& _world;
    std::deque<RoutineTask> _tasks;  // stable addresses: promises point at their task
    std::vector<std::uint32_t> _free;
    std::vector<std::uint32_t> _retired;  // freed slots, reusable once _active no longer lists them
    std::vector<RoutineTask*> _active;    // running, in start order
    bool _activeDirty = false;
    std::size_t _endOfFrameWaits = 0;  // waits set since the last end-of-frame pass
};

}  // namespace engine
