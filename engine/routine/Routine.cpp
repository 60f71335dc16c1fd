/*
 * Runs coroutines for components: Start gives each one a task in a dense array and a slot and runs
 * its first step, and the two frame steps resume it when its wait is over. Awaits write that wait
 * into the task through the promise's waitState pointer, so a task that moves in the array must
 * have its frames repointed. Handles name a slot and a generation, which survive such moves and go
 * stale when Finish frees the slot. Finish leaves a hole in the array, closed only while nothing
 * walks it, because resumed code may start or stop routines.
 */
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

// The downcast holds because waitState is set to a RoutineTask by Start and Repoint, or copied
// from the awaiting frame. Null for a routine that was not started.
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

// A finished sub-step hands control straight to its parent within the same resume, without waiting
// a frame. The top routine is marked Finished and control returns to Resume, which destroys it.
// After a failure the parent is not resumed, so the whole chain ends with the sub-step that threw.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> self) noexcept {
    promise_type& promise = self.promise();
    RoutineTask* task = TaskOf(self);
    if (!task) return std::noop_coroutine();
    if (!promise.parent) {
        g_resumingScheduler->MarkEnding(*task, RoutineFlags::Finished);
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
    task = static_cast<RoutineTask*>(waitState);
    if (task) g_resumingScheduler->MarkEnding(*task, RoutineFlags::Failed);
}

Routine::~Routine() {
    if (_handle) _handle.destroy();
}

// Links the sub-step to its awaiter and makes it the task's current frame, so later steps resume
// the innermost coroutine directly. Returning its handle starts it at once.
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
    // Cast only after the check above, since -1 would become a huge size_t. 100 routines of 256
    // bytes reserve 25600 bytes of frames.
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
    world.AddFrameStep(FramePhase::Routines, [this] { Step(); });
    world.AddFrameStep(FramePhase::EndOfFrame, [this] { EndOfFrameStep(); });
}

RoutineScheduler::~RoutineScheduler() {
    for (const RoutineTask& task : _tasks) {
        // Destroying the top frame also destroys the sub-steps held in it. Holes are skipped:
        // their slot number may belong to another routine by now, whose frame would be destroyed
        // twice.
        if (task.flags & RoutineFlags::InUse) _slots[task.slot].top.destroy();
    }
}

namespace {
// Sets the clock and scheduler that the routines' waits read, for one scope.
class ResumingIn {
public:
    // Saves the previous pair, because a running routine may start another, in this world or a
    // different one, and its own waits must read the old clock again afterwards.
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

inline void RoutineScheduler::Resume(std::size_t index) {
    _resuming = index;
    _tasks[index].current.resume();
    // Cleared before Finish, which would otherwise only mark the routine again instead of
    // destroying it.
    _resuming = kNotResuming;
    // Read again: routines started meanwhile may have moved the array.
    if (_pendingEnds != 0 && (_tasks[index].flags & RoutineFlags::Ending)) Finish(index);
}

void RoutineScheduler::MarkEnding(RoutineTask& task, RoutineFlags::Value why) noexcept {
    // Counted once however many reasons are added: StopRequested then Finished gives flags 1 | 4 |
    // 8 = 13 but one pending end, matching the single decrement in Finish.
    if (!(task.flags & RoutineFlags::Ending)) ++_pendingEnds;
    task.flags |= why;
}

// A routine that started another is still on the call stack beneath it, so the outer resumes count
// too; destroying such a frame would pull it from under running code.
bool RoutineScheduler::IsResuming(std::size_t index) const noexcept {
    if (index == _resuming) return true;
    for (const OuterResume* resume = _outerResumes; resume; resume = resume->outer) {
        if (resume->index == index) return true;
    }
    return false;
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    if (!routine._handle) return {};
    if (owner.IsDestroyed() || !owner.sceneObject().activeInHierarchy()) {
        LogError(Str("StartRoutine: '", owner.IsDestroyed() ? "?" : owner.sceneObject().name(),
                     "' is inactive or destroyed, so the routine cannot start"));
        return {};
    }
    // After this there is a spare place, so emplace_back below does not reallocate and leave the
    // waitState pointers of other routines dangling.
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
    const std::int64_t frame = _world.time().frameCount;
    // Only the frame's first start records its index; later ones land behind it. With 5 tasks
    // before it the value is 5, and Step walks 0 to 4.
    if (_startFrame != frame) {
        _startFrame = frame;
        _firstStartedInFrame = index;
    }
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
    // Taken before the first step: a routine that ends in that step raises the slot's generation,
    // and the returned handle must then be stale rather than match the slot's next user.
    const RoutineHandle handle(slotIndex, slot.generation);
    const ResumingIn resuming(*this, _world.time());
    ++_walking;
    // Resume overwrites _resuming, so the outer index is kept on this stack frame and linked for
    // IsResuming. If routine 2 starts routine 7, _resuming is 7 and the chain holds 2.
    const OuterResume outer{_resuming, _outerResumes};
    _outerResumes = &outer;
    Resume(index);
    _outerResumes = outer.outer;
    _resuming = outer.index;
    --_walking;
    return handle;
}

// Makes place for one more task. Holes are reused only when no walk is in progress, since closing
// them shifts the indices that walks hold; otherwise the capacity grows, from empty to 16, then
// 32, 64 and so on.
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
        // A hole's slot number may already belong to another task, and repointing would redirect
        // that slot to the hole.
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

// Slides live tasks down in order, so a routine keeps its place relative to the others. With A,
// hole, B, C and _firstStartedInFrame 2, B and C move to 1 and 2 and the mark becomes 1.
void RoutineScheduler::CloseHoles() noexcept {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _tasks.size(); ++i) {
        if (i == _firstStartedInFrame) _firstStartedInFrame = kept;
        if (!(_tasks[i].flags & RoutineFlags::InUse)) continue;
        if (kept != i) {
            _tasks[kept] = _tasks[i];
            Repoint(kept);
        }
        ++kept;
    }
    if (_firstStartedInFrame > kept) _firstStartedInFrame = kept;
    _tasks.resize(kept);
    _holes = 0;
}

// Picks the frame whose end is meant: during an earlier phase of frame 10 that is 10, but in the
// end-of-frame phase it is 11, so the walk resuming the routine does not pick it again.
void RoutineScheduler::SetWaitForEndOfFrame(RoutineTask& task) noexcept {
    const bool beforeEnd = _world.inFrame() && _world.phase() < FramePhase::EndOfFrame;
    const std::int64_t frame = _world.time().frameCount + (beforeEnd ? 0 : 1);
    task.Set(WaitKind::EndOfFrame, static_cast<double>(frame));
    ++_endOfFrameWaits;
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

// The count catches an object switched off and on again between two steps: 2 at the start and 3
// now ends the routine though the object is active.
bool RoutineScheduler::OwnerGone(const RoutineTask& task) const noexcept {
    const RoutineSlot& slot = _slots[task.slot];
    const Component* owner = slot.owner.get();
    return !owner || owner->sceneObject().deactivationCount() != slot.ownerDeactivations ||
           !owner->sceneObject().activeInHierarchy();
}

// Decides whether a wait is over and then resets it to None, because NextFrame writes nothing and
// would otherwise inherit the old wait.
bool RoutineScheduler::ReadySlow(std::size_t index) {
    const Time& time = _world.time();
    RoutineTask& task = _tasks[index];
    if (!(task.flags & RoutineFlags::InUse)) return false;
    bool over = false;
    switch (task.wait) {
        case WaitKind::None:
            return true;
        case WaitKind::ScaledSeconds:
            over = time.time >= task.resumeAt;
            break;
        case WaitKind::UnscaledSeconds:
            over = time.unscaledTime >= task.resumeAt;
            break;
        case WaitKind::EndOfFrame:
            return false;
        case WaitKind::Routine:
            over = !IsRunning(_slots[task.slot].awaited);
            break;
        case WaitKind::Until: {
            RoutineSlot& slot = _slots[task.slot];  // stays put while the condition starts routines
            if (!GuardedCall(slot.owner.get(), [&] { over = slot.condition(); })) {
                MarkEnding(_tasks[index], RoutineFlags::Failed);
                return false;
            }
            if (over) slot.condition = nullptr;
            break;
        }
    }
    // Read again: a condition may have started routines, which may have moved the array.
    if (over) _tasks[index].wait = WaitKind::None;
    return over;
}

// Without owner checks, the pass stops at i + 1 once a resume has deactivated an object; Step then
// continues from there with the checking form, so no routine is resumed twice.
template <bool kCheckOwners>
std::size_t RoutineScheduler::ResumeReady(std::size_t from, std::size_t end,
                                          std::uint64_t epochAtStart) {
    const World& world = _world;  // held in a register across the resumes
    for (std::size_t i = from; i < end; ++i) {
        if constexpr (kCheckOwners) {
            const RoutineTask& task = _tasks[i];
            if ((task.flags & RoutineFlags::InUse) && OwnerGone(task)) {
                Finish(i);
                continue;
            }
        }
        // Most routines wait for the next frame, which needs no check; a hole waits for an end of
        // frame, which the slow check finds over only in the end-of-frame step.
        if (_tasks[i].wait != WaitKind::None && !ReadySlow(i)) {
            if (_tasks[i].flags & RoutineFlags::Failed) Finish(i);
            continue;
        }
        Resume(i);
        if constexpr (!kCheckOwners) {
            if (world.deactivationEpoch() != epochAtStart) return i + 1;
        }
    }
    return end;
}

void RoutineScheduler::Step() {
    const ResumingIn resuming(*this, _world.time());
    ++_walking;
    // Routines started during this frame have had their step in it: the walk stops before them.
    const std::size_t end =
        _startFrame == _world.time().frameCount ? _firstStartedInFrame : _tasks.size();
    // Owners are checked only while some object has been deactivated since they last were.
    const std::uint64_t epochAtStart = _world.deactivationEpoch();
    std::size_t from = 0;
    if (epochAtStart == _checkedEpoch) from = ResumeReady<false>(0, end, epochAtStart);
    ResumeReady<true>(from, end, epochAtStart);
    --_walking;
    // A deactivation during the step leaves the routines before it to be checked next time.
    if (_world.deactivationEpoch() == epochAtStart) _checkedEpoch = epochAtStart;
    if (_holes > 0 && _walking == 0) CloseHoles();
}

void RoutineScheduler::EndOfFrameStep() {
    // Most frames nobody waits for the end of the frame: skip the walk over every routine.
    if (_endOfFrameWaits == 0) return;
    // Zeroed before the walk, so waits set by the routines resumed below count towards the next
    // frame's step.
    _endOfFrameWaits = 0;
    const auto frame = static_cast<double>(_world.time().frameCount);
    const ResumingIn resuming(*this, _world.time());
    ++_walking;
    const std::uint64_t epochAtStart = _world.deactivationEpoch();
    bool checkOwners = epochAtStart != _checkedEpoch;
    for (std::size_t i = 0; i < _tasks.size(); ++i) {
        const RoutineTask& task = _tasks[i];
        if (!(task.flags & RoutineFlags::InUse)) continue;
        if (checkOwners && OwnerGone(task)) {
            Finish(i);
            continue;
        }
        if (task.wait != WaitKind::EndOfFrame || task.resumeAt > frame) continue;
        _tasks[i].wait = WaitKind::None;
        Resume(i);
        checkOwners = checkOwners || _world.deactivationEpoch() != epochAtStart;
    }
    --_walking;
    if (_world.deactivationEpoch() == epochAtStart) _checkedEpoch = epochAtStart;
    if (_holes > 0 && _walking == 0) CloseHoles();
}

// Ends a routine and turns its task into a hole. One that is on the call stack is only marked, and
// Resume calls here again when control comes back to it.
void RoutineScheduler::Finish(std::size_t index) noexcept {
    RoutineTask& task = _tasks[index];
    if (!(task.flags & RoutineFlags::InUse)) return;
    if (IsResuming(index)) {
        MarkEnding(task, RoutineFlags::StopRequested);  // destroyed once it suspends
        return;
    }
    if (task.flags & RoutineFlags::Ending) --_pendingEnds;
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
    // Last, because destructors in the frame may start or stop routines, which needs the slot and
    // counts settled and may move the array under task.
    if (top) top.destroy();
}

// An empty handle's slot, 0xffffffff, is out of range; a handle made with generation 4 no longer
// fits a reused slot at 5.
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
    // The size is read anew each turn, so routines started by those destructors are visited too.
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
