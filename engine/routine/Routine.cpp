#include <algorithm>
#include <new>

#include "engine/core/Errors.h"
#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/routine/internal/FramePool.h"

namespace engine {
namespace {

using routine_detail::Frames;

// The scheduler whose routine is running; set around each resume, as the clock is.
RoutineScheduler* g_resumingScheduler = nullptr;

RoutineScheduler* SchedulerOrNull() {
    World* world = World::CurrentOrNull();
    return world ? world->FindSystem<RoutineScheduler>() : nullptr;
}

RoutineTask* TaskOf(Routine::Handle handle) noexcept {
    return static_cast<RoutineTask*>(handle.promise().waitState);
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    return Frames().Allocate(size);
}
void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    Frames().Release(frame, size);
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> self) noexcept {
    promise_type& promise = self.promise();
    RoutineTask* task = TaskOf(self);
    if (!task) return std::noop_coroutine();
    if (!promise.parent) {
        task->flags |= RoutineFlags::Finished;
    } else if (!(task->flags & RoutineFlags::Failed)) {
        task->current = promise.parent;
        return promise.parent;
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept {
    RoutineTask* task = static_cast<RoutineTask*>(waitState);
    LogCaughtError(task && g_resumingScheduler ? g_resumingScheduler->OwnerOf(*task) : nullptr);
    // Read again: what the log ran may have moved the running routines.
    if (waitState) waitState->flags |= RoutineFlags::Failed;
}

Routine::~Routine() {
    if (_handle) _handle.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle awaiting) noexcept {
    promise_type& child = _handle.promise();
    child.parent = awaiting;
    child.waitState = awaiting.promise().waitState;
    if (RoutineTask* task = TaskOf(_handle)) task->current = _handle;
    return _handle;
}

bool RoutineHandle::IsRunning() const noexcept {
    RoutineScheduler* scheduler = SchedulerOrNull();
    return scheduler && scheduler->IsRunning(*this);
}

void RoutineHandle::Stop() const noexcept {
    if (RoutineScheduler* scheduler = SchedulerOrNull()) scheduler->Stop(*this);
}

void RoutineHandle::await_suspend(Routine::Handle awaiting) const noexcept {
    RoutineTask* task = TaskOf(awaiting);
    if (task && g_resumingScheduler) g_resumingScheduler->SetAwaited(*task, *this);
}

RoutineHandle StartRoutine(Component& owner, Routine routine) {
    return owner.world().System<RoutineScheduler>().Start(owner, std::move(routine));
}

void StopAllRoutines(Component& owner) {
    if (auto* scheduler = owner.world().FindSystem<RoutineScheduler>()) scheduler->StopAll(owner);
}

int RunningRoutineCount(const Component& owner) {
    auto* scheduler = owner.world().FindSystem<RoutineScheduler>();
    return scheduler ? scheduler->CountFor(owner) : 0;
}

void ReserveRoutines(World& world, int routines, std::size_t frameBytesEach) {
    if (routines < 0) {
        throw InvalidArgumentError(
            Str("ReserveRoutines: the number of routines must be >= 0, got ", routines));
    }
    const auto count = static_cast<std::size_t>(routines);
    world.System<RoutineScheduler>().Reserve(count);
    Frames().Reserve(count * frameBytesEach);
}

PoolUse RoutineUse(World& world) {
    return world.System<RoutineScheduler>().use();
}

PoolUse RoutineFrameUse() noexcept {
    return Frames().use();
}

namespace detail {
void SetWaitForEndOfFrame(Routine::Handle awaiting) {
    RoutineTask* task = TaskOf(awaiting);
    if (task && g_resumingScheduler) g_resumingScheduler->SetWaitForEndOfFrame(*task);
}

void SetWaitUntil(Routine::Handle awaiting, std::function<bool()> condition) {
    RoutineTask* task = TaskOf(awaiting);
    if (task && g_resumingScheduler) g_resumingScheduler->SetWaitUntil(*task, std::move(condition));
}
}  // namespace detail

RoutineScheduler::RoutineScheduler(World& world) : _world(world) {
    world.AddFrameStep(FramePhase::Routines, [this] { Step(false); });
    world.AddFrameStep(FramePhase::EndOfFrame, [this] { Step(true); });
}

RoutineScheduler::~RoutineScheduler() {
    for (const RoutineTask& task : _tasks) {
        if (task.flags & RoutineFlags::InUse) _slots[task.slot].top.destroy();
    }
}

namespace {
// Sets the clock and scheduler that the routines' waits read, for one scope.
class ResumingIn {
public:
    ResumingIn(RoutineScheduler& scheduler, const Time& clock) noexcept
        : _clock(detail::g_routineClock), _scheduler(g_resumingScheduler) {
        detail::g_routineClock = &clock;
        g_resumingScheduler = &scheduler;
    }
    ~ResumingIn() {
        detail::g_routineClock = _clock;
        g_resumingScheduler = _scheduler;
    }
    ResumingIn(const ResumingIn&) = delete;
    ResumingIn& operator=(const ResumingIn&) = delete;

private:
    const Time* _clock;
    RoutineScheduler* _scheduler;
};
}  // namespace

inline void RoutineScheduler::Resume(std::size_t index, std::uint32_t frame) {
    {
        RoutineTask& task = _tasks[index];
        task.wait = WaitKind::None;
        task.resumedFrame = frame;
        task.flags |= RoutineFlags::Running;
        task.current.resume();
    }
    // Read again: routines started meanwhile may have moved the array.
    std::uint8_t& flags = _tasks[index].flags;
    flags &= static_cast<std::uint8_t>(~RoutineFlags::Running);
    if (flags & RoutineFlags::Ending) Finish(index);
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    if (!routine._handle) return {};
    if (owner.IsDestroyed() || !owner.sceneObject().activeInHierarchy()) {
        LogError(Str("StartRoutine: '", owner.IsDestroyed() ? "?" : owner.sceneObject().name(),
                     "' is inactive or destroyed, so the routine cannot start"));
        return {};
    }
    MakeRoom();
    std::uint32_t slotIndex;
    if (!_freeSlots.empty()) {
        slotIndex = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        slotIndex = static_cast<std::uint32_t>(_slots.size());
        _slots.emplace_back();
    }
    const std::size_t index = _tasks.size();
    RoutineTask& task = _tasks.emplace_back();
    task.flags = RoutineFlags::InUse;
    task.slot = slotIndex;
    task.current = routine.Release();
    task.current.promise().waitState = &task;
    RoutineSlot& slot = _slots[slotIndex];
    slot.task = static_cast<std::uint32_t>(index);
    slot.top = task.current;
    slot.owner = &owner;
    slot.ownerDeactivations = owner.sceneObject().deactivationCount();
    ++_running;
    _peak = std::max(_peak, _tasks.size());
    const RoutineHandle handle(slotIndex, slot.generation);
    const ResumingIn resuming(*this, _world.time());
    ++_walking;
    Resume(index, static_cast<std::uint32_t>(_world.time().frameCount));
    --_walking;
    return handle;
}

void RoutineScheduler::MakeRoom() {
    if (_tasks.size() < _tasks.capacity()) return;
    if (_holes > 0 && _walking == 0) {
        CloseHoles();
        return;
    }
    ++_growths;
    Grow(std::max<std::size_t>(16, _tasks.capacity() * 2));
}

void RoutineScheduler::Reserve(std::size_t routines) {
    if (routines > _tasks.capacity()) Grow(routines);
    for (std::size_t i = _slots.size(); i < routines; ++i) {
        _freeSlots.push_back(static_cast<std::uint32_t>(_slots.size()));
        _slots.emplace_back();
    }
    // Taken last-in first-out: the lowest slots go first.
    std::sort(_freeSlots.begin(), _freeSlots.end(), std::greater<>());
}

void RoutineScheduler::Grow(std::size_t capacity) {
    _tasks.reserve(capacity);
    for (std::size_t i = 0; i < _tasks.size(); ++i) {
        if (_tasks[i].flags & RoutineFlags::InUse) Repoint(i);
    }
}

PoolUse RoutineScheduler::use() const noexcept {
    return {_tasks.capacity(), _peak, _growths};
}

void RoutineScheduler::Repoint(std::size_t index) noexcept {
    RoutineTask& task = _tasks[index];
    _slots[task.slot].task = static_cast<std::uint32_t>(index);
    for (Routine::Handle h = task.current; h; h = h.promise().parent) h.promise().waitState = &task;
}

void RoutineScheduler::CloseHoles() noexcept {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _tasks.size(); ++i) {
        if (!(_tasks[i].flags & RoutineFlags::InUse)) continue;
        if (kept != i) {
            _tasks[kept] = _tasks[i];
            Repoint(kept);
        }
        ++kept;
    }
    _tasks.resize(kept);
    _holes = 0;
}

void RoutineScheduler::SetWaitForEndOfFrame(RoutineTask& task) noexcept {
    task.Set(WaitKind::EndOfFrame, 0);
    ++_endOfFrameWaits;
    const bool beforeEnd = _world.inFrame() && _world.phase() < FramePhase::EndOfFrame;
    task.flags =
        static_cast<std::uint8_t>(beforeEnd ? task.flags | RoutineFlags::WaitBeforeEndOfFrame
                                            : task.flags & ~RoutineFlags::WaitBeforeEndOfFrame);
}

void RoutineScheduler::SetWaitUntil(RoutineTask& task, std::function<bool()> condition) {
    task.Set(WaitKind::Until, 0);
    _slots[task.slot].condition = std::move(condition);
}

void RoutineScheduler::SetAwaited(RoutineTask& task, RoutineHandle awaited) noexcept {
    task.Set(WaitKind::Routine, 0);
    _slots[task.slot].awaited = awaited;
}

const Component* RoutineScheduler::OwnerOf(const RoutineTask& task) const noexcept {
    return _slots[task.slot].owner.get();
}

bool RoutineScheduler::OwnerGone(const RoutineTask& task) const noexcept {
    const RoutineSlot& slot = _slots[task.slot];
    const Component* owner = slot.owner.get();
    return !owner || owner->sceneObject().deactivationCount() != slot.ownerDeactivations ||
           !owner->sceneObject().activeInHierarchy();
}

bool RoutineScheduler::ReadySlow(std::size_t index) {
    const Time& time = _world.time();
    RoutineTask& task = _tasks[index];
    if (!(task.flags & RoutineFlags::InUse)) return false;
    switch (task.wait) {
        case WaitKind::None:
            return true;
        case WaitKind::ScaledSeconds:
            return time.time >= task.resumeAt;
        case WaitKind::UnscaledSeconds:
            return time.unscaledTime >= task.resumeAt;
        case WaitKind::EndOfFrame:
            return false;
        case WaitKind::Routine:
            return !IsRunning(_slots[task.slot].awaited);
        case WaitKind::Until:
            break;
    }
    RoutineSlot& slot = _slots[task.slot];  // stays put while the condition starts routines
    bool met = false;
    if (!GuardedCall(slot.owner.get(), [&] { met = slot.condition(); })) {
        _tasks[index].flags |= RoutineFlags::Failed;
        return false;
    }
    if (met) slot.condition = nullptr;
    return met;
}

void RoutineScheduler::Step(bool endOfFrame) {
    if (endOfFrame) {
        // Most frames nobody waits for the end of the frame: skip the walk over every routine.
        if (_endOfFrameWaits == 0) return;
        _endOfFrameWaits = 0;
    }
    const auto frame = static_cast<std::uint32_t>(_world.time().frameCount);
    const ResumingIn resuming(*this, _world.time());
    ++_walking;
    // Owners are checked only while some object has been deactivated since they last were.
    const std::uint64_t epochAtStart = _world.deactivationEpoch();
    bool checkOwners = epochAtStart != _checkedEpoch;
    // Routines started during the step are visited too; they have had their step this frame.
    for (std::size_t i = 0; i < _tasks.size(); ++i) {
        const RoutineTask& task = _tasks[i];
        // An ended routine (a hole) waits for an end of frame, which only the end-of-frame step
        // looks at: the routine step skips it without testing its flags.
        const bool inUse = task.flags & RoutineFlags::InUse;
        if (checkOwners && inUse && OwnerGone(task)) {
            Finish(i);
            continue;
        }
        bool ready;
        if (endOfFrame) {
            ready =
                inUse && task.wait == WaitKind::EndOfFrame &&
                (task.resumedFrame != frame || (task.flags & RoutineFlags::WaitBeforeEndOfFrame));
        } else {
            // Once per routine step; most routines wait for the next frame.
            ready = task.resumedFrame != frame && (task.wait == WaitKind::None || ReadySlow(i));
        }
        if (ready) {
            Resume(i, frame);
            checkOwners = checkOwners || _world.deactivationEpoch() != epochAtStart;
        } else if (_tasks[i].flags & RoutineFlags::Failed) {
            Finish(i);
        }
    }
    --_walking;
    // A deactivation during the step leaves the routines before it to be checked next time.
    if (_world.deactivationEpoch() == epochAtStart) _checkedEpoch = epochAtStart;
    if (_holes > 0 && _walking == 0) CloseHoles();
}

void RoutineScheduler::Finish(std::size_t index) noexcept {
    RoutineTask& task = _tasks[index];
    if (!(task.flags & RoutineFlags::InUse)) return;
    if (task.flags & RoutineFlags::Running) {
        task.flags |= RoutineFlags::StopRequested;  // destroyed once it suspends
        return;
    }
    task.flags = 0;
    task.wait = WaitKind::EndOfFrame;
    task.current = {};
    RoutineSlot& slot = _slots[task.slot];
    const Routine::Handle top = slot.top;
    ++slot.generation;
    slot.task = RoutineSlot::kNoTask;
    slot.top = {};
    slot.condition = nullptr;
    slot.owner.Reset();
    _freeSlots.push_back(task.slot);
    --_running;
    ++_holes;
    if (top) top.destroy();
}

const RoutineSlot* RoutineScheduler::SlotOf(RoutineHandle handle) const noexcept {
    if (handle._slot >= _slots.size()) return nullptr;
    const RoutineSlot& slot = _slots[handle._slot];
    return slot.task != RoutineSlot::kNoTask && slot.generation == handle._generation ? &slot
                                                                                      : nullptr;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const noexcept {
    return SlotOf(handle) != nullptr;
}

void RoutineScheduler::Stop(RoutineHandle handle) noexcept {
    if (const RoutineSlot* slot = SlotOf(handle)) Finish(slot->task);
}

void RoutineScheduler::StopAll(const Component& owner) {
    // Ending a routine runs its frames' destructors, which may start others.
    ++_walking;
    for (std::size_t i = 0; i < _tasks.size(); ++i) {
        if ((_tasks[i].flags & RoutineFlags::InUse) && _slots[_tasks[i].slot].owner.get() == &owner)
            Finish(i);
    }
    --_walking;
}

int RoutineScheduler::CountFor(const Component& owner) const {
    int count = 0;
    for (const RoutineTask& task : _tasks) {
        if ((task.flags & RoutineFlags::InUse) && _slots[task.slot].owner.get() == &owner) ++count;
    }
    return count;
}

}  // namespace engine
