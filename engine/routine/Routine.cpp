#include <algorithm>
#include <array>
#include <new>

#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/RoutineScheduler.h"

namespace engine {
namespace {

// Free lists of coroutine frames by 64-byte size class; larger frames use the heap.
class FramePool {
public:
    static constexpr std::size_t kGranule = 64;
    static constexpr std::size_t kClasses = 64;

    void* Allocate(std::size_t size) {
        const std::size_t cls = (size + kGranule - 1) / kGranule;
        if (cls >= kClasses) return ::operator new(size);
        if (FreeNode* node = _free[cls]) {
            _free[cls] = node->next;
            return node;
        }
        return ::operator new(cls* kGranule);
    }
    void Release(void* frame, std::size_t size) noexcept {
        const std::size_t cls = (size + kGranule - 1) / kGranule;
        if (cls >= kClasses) {
            ::operator delete(frame);
            return;
        }
        auto* node = static_cast<FreeNode*>(frame);
        node->next = _free[cls];
        _free[cls] = node;
    }
    ~FramePool() {
        for (FreeNode* head : _free) {
            while (head) {
                FreeNode* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
    }

private:
    struct FreeNode {
        FreeNode* next;
    };
    std::array<FreeNode*, kClasses> _free{};
};

FramePool& Pool() {
    static FramePool pool;
    return pool;
}

RoutineScheduler* SchedulerOrNull() {
    World* world = World::CurrentOrNull();
    return world ? world->FindSystem<RoutineScheduler>() : nullptr;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    return Pool().Allocate(size);
}
void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    Pool().Release(frame, size);
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> self) noexcept {
    promise_type& promise = self.promise();
    if (promise.parent && promise.task && !promise.task->failed) {
        promise.task->current = promise.parent;
        return promise.parent;
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept {
    const Component* owner = task ? task->owner.get() : nullptr;
    LogCaughtError(owner);
    if (task) task->failed = true;
}

Routine::~Routine() {
    if (_handle) _handle.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle awaiting) noexcept {
    promise_type& child = _handle.promise();
    child.parent = awaiting;
    child.task = awaiting.promise().task;
    child.waitState = awaiting.promise().waitState;
    if (child.task) child.task->current = _handle;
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
    RoutineTask* task = awaiting.promise().task;
    if (!task) return;
    task->awaited = *this;
    task->Set(WaitKind::Routine, 0);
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

namespace detail {
void SetWaitForEndOfFrame(Routine::Handle awaiting) {
    if (RoutineTask* task = awaiting.promise().task) task->scheduler->SetWaitForEndOfFrame(*task);
}

void SetWaitUntil(Routine::Handle awaiting, std::function<bool()> condition) {
    if (RoutineTask* task = awaiting.promise().task) {
        task->Set(WaitKind::Until, 0);
        task->condition = std::move(condition);
    }
}
}  // namespace detail

RoutineScheduler::RoutineScheduler(World& world) : _world(world) {
    world.AddFrameStep(FramePhase::Routines, [this] { Step(false); });
    world.AddFrameStep(FramePhase::EndOfFrame, [this] { Step(true); });
}

RoutineScheduler::~RoutineScheduler() {
    for (RoutineTask& task : _tasks) {
        if (task.inUse && task.top) task.top.destroy();
    }
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    if (!routine._handle) return {};
    if (owner.IsDestroyed() || !owner.sceneObject().activeInHierarchy()) {
        LogError(Str("StartRoutine: '", owner.IsDestroyed() ? "?" : owner.sceneObject().name(),
                     "' is inactive or destroyed, so the routine cannot start"));
        return {};
    }
    std::uint32_t slot;
    if (!_free.empty()) {
        slot = _free.back();
        _free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(_tasks.size());
        _tasks.emplace_back();
    }
    RoutineTask& task = _tasks[slot];
    const std::uint32_t generation = task.generation;
    task = RoutineTask{};
    task.generation = generation;
    task.scheduler = this;
    task.slot = slot;
    task.inUse = true;
    task.top = task.current = routine.Release();
    task.top.promise().task = &task;
    task.top.promise().waitState = &task;
    task.owner = &owner;
    task.ownerDeactivations = owner.sceneObject().deactivationCount();
    task.checkedEpoch = _world.deactivationEpoch();
    _active.push_back(&task);
    const RoutineHandle handle(slot, generation);
    Resume(task);
    return handle;
}

void RoutineScheduler::SetWaitForEndOfFrame(RoutineTask& task) noexcept {
    task.Set(WaitKind::EndOfFrame, 0);
    ++_endOfFrameWaits;
    task.waitBeforeEndOfFrame = _world.inFrame() && _world.phase() < FramePhase::EndOfFrame;
}

bool RoutineScheduler::OwnerGone(const RoutineTask& task) const noexcept {
    const Component* owner = task.owner.get();
    return !owner || owner->sceneObject().deactivationCount() != task.ownerDeactivations ||
           !owner->sceneObject().activeInHierarchy();
}

bool RoutineScheduler::Ready(RoutineTask& task, bool endOfFrame) {
    const Time& time = _world.time();
    if (endOfFrame) {
        return task.wait == WaitKind::EndOfFrame &&
               (task.waitFrame < time.frameCount || task.waitBeforeEndOfFrame);
    }
    if (task.lastResumedFrame == time.frameCount) return false;  // once per routine step
    switch (task.wait) {
        case WaitKind::None:
            return true;
        case WaitKind::ScaledSeconds:
            return time.time >= task.resumeAt;
        case WaitKind::UnscaledSeconds:
            return time.unscaledTime >= task.resumeAt;
        case WaitKind::NextFrame:
            return time.frameCount > task.waitFrame;
        case WaitKind::EndOfFrame:
            return false;
        case WaitKind::Until: {
            bool met = false;
            if (!GuardedCall(task.owner.get(), [&] { met = task.condition(); })) {
                task.failed = true;
                return false;
            }
            if (met) task.condition = nullptr;
            return met;
        }
        case WaitKind::Routine:
            return !IsRunning(task.awaited);
    }
    return false;
}

void RoutineScheduler::Resume(RoutineTask& task) {
    detail::g_routineClock = &_world.time();
    task.wait = WaitKind::None;
    task.lastResumedFrame = _world.time().frameCount;
    task.running = true;
    task.current.resume();
    task.running = false;
    if (task.failed || task.stopRequested || task.top.done()) Finish(task);
}

void RoutineScheduler::Step(bool endOfFrame) {
    if (endOfFrame) {
        // Most frames nobody waits for the end of the frame: skip the walk over every routine.
        if (_endOfFrameWaits == 0) return;
        _endOfFrameWaits = 0;
    }
    for (std::size_t i = 0; i < _active.size(); ++i) {
        RoutineTask& task = *_active[i];
        if (!task.inUse) continue;
        const std::uint64_t epoch = _world.deactivationEpoch();
        if (task.checkedEpoch != epoch) {
            if (OwnerGone(task)) {
                Finish(task);
                continue;
            }
            task.checkedEpoch = epoch;
        }
        if (Ready(task, endOfFrame)) {
            Resume(task);
        } else if (task.failed) {
            Finish(task);
        }
    }
    if (_activeDirty) {
        std::erase_if(_active, [](const RoutineTask* task) { return !task->inUse; });
        _free.insert(_free.end(), _retired.begin(), _retired.end());
        _retired.clear();
        _activeDirty = false;
    }
}

void RoutineScheduler::Finish(RoutineTask& task) noexcept {
    if (!task.inUse) return;
    if (task.running) {
        task.stopRequested = true;  // destroyed once it suspends
        return;
    }
    task.inUse = false;
    ++task.generation;
    Routine::Handle top = task.top;
    task.top = task.current = {};
    task.condition = nullptr;
    task.owner.Reset();
    _retired.push_back(task.slot);
    _activeDirty = true;
    if (top) top.destroy();
}

RoutineTask* RoutineScheduler::TaskOf(RoutineHandle handle) const noexcept {
    if (handle._slot >= _tasks.size()) return nullptr;
    auto& task = const_cast<RoutineTask&>(_tasks[handle._slot]);
    return task.inUse && task.generation == handle._generation ? &task : nullptr;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const noexcept {
    return TaskOf(handle) != nullptr;
}

void RoutineScheduler::Stop(RoutineHandle handle) noexcept {
    if (RoutineTask* task = TaskOf(handle)) Finish(*task);
}

void RoutineScheduler::StopAll(const Component& owner) {
    for (RoutineTask* task : _active) {
        if (task->inUse && task->owner.get() == &owner) Finish(*task);
    }
}

int RoutineScheduler::CountFor(const Component& owner) const {
    int count = 0;
    for (const RoutineTask* task : _active) {
        if (task->inUse && task->owner.get() == &owner) ++count;
    }
    return count;
}

}  // namespace engine
