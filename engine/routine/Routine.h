#pragma once
// Timed routines: C++20 coroutines started on a component and resumed by the engine once per
// frame when their wait is over.
//
//   Routine Blink(Light& light) { for (;;) { light.Toggle(); co_await WaitSeconds(0.5f); } }
//   RoutineHandle h = StartRoutine(*this, Blink(light));
//
// The first step runs inside StartRoutine. A routine ends when its owner is destroyed or its
// object is deactivated; an error thrown inside it ends that routine only and is logged.
#include <coroutine>
#include <cstdint>
#include <functional>

#include "engine/core/Fwd.h"
#include "engine/core/PoolUse.h"
#include "engine/core/Time.h"

namespace engine {

class RoutineScheduler;

struct WaitKind {
    enum Value : std::uint8_t {
        None,  // the next routine step: a routine resumes at most once per step
        ScaledSeconds,
        UnscaledSeconds,
        EndOfFrame,
        Until,
        Routine
    };
};

namespace detail {
// The clocks of the world whose routine is running; set by the scheduler around its resumes.
inline const Time* g_routineClock = nullptr;
}  // namespace detail

struct RoutineFlags {
    enum Value : std::uint8_t {
        InUse = 1,
        Failed = 2,
        StopRequested = 4,
        Finished = 8,
        Ending = Failed | StopRequested | Finished,
    };
};

// What a running routine waits for; the simple waits write it inline, without a call.
struct RoutineWaitState {
    // The clock time for waits of seconds; the frame whose end it waits for at the end of a frame.
    double resumeAt = 0;
    WaitKind::Value wait = WaitKind::None;
    std::uint8_t flags = 0;  // RoutineFlags

    void Set(WaitKind::Value kind, double at) noexcept {
        wait = kind;
        resumeAt = at;
    }
};

class Routine {
public:
    struct promise_type {
        // The running routine's state, shared by its sub-steps; null until it starts.
        RoutineWaitState* waitState = nullptr;
        std::coroutine_handle<promise_type> parent;

        Routine get_return_object() noexcept {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(
                std::coroutine_handle<promise_type> self) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        // Frames come from a pool (see ReserveRoutines): a warm pool starts routines without
        // heap allocation.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : _handle(other._handle) { other._handle = {}; }
    Routine& operator=(Routine&&) = delete;
    ~Routine();

    // Awaiting a routine runs it as a sub-step: the awaiting routine goes on when it ends.
    bool await_ready() const noexcept { return !_handle || _handle.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const noexcept {}

private:
    friend class RoutineScheduler;
    explicit Routine(Handle handle) noexcept : _handle(handle) {}
    Handle Release() noexcept {
        Handle h = _handle;
        _handle = {};
        return h;
    }
    Handle _handle;
};

// A weak reference to a started routine; it never dangles.
class RoutineHandle {
public:
    RoutineHandle() = default;
    [[nodiscard]] bool IsRunning() const noexcept;
    void Stop() const noexcept;
    // Awaiting a handle waits until that routine has ended.
    bool await_ready() const noexcept { return !IsRunning(); }
    void await_suspend(Routine::Handle awaiting) const noexcept;
    void await_resume() const noexcept {}

private:
    friend class RoutineScheduler;
    RoutineHandle(std::uint32_t slot, std::uint32_t generation)
        : _slot(slot), _generation(generation) {}
    std::uint32_t _slot = 0xffffffffu;
    std::uint32_t _generation = 0;
};

// Starts `routine` on `owner` and runs its first step now. Logs an error and returns an empty
// handle when the owner's object is inactive.
RoutineHandle StartRoutine(Component& owner, Routine routine);
void StopAllRoutines(Component& owner);
// Routines running on `owner`.
[[nodiscard]] int RunningRoutineCount(const Component& owner);

// Sizes the pools of `world`'s routines once, for a game that knows how many run at once: room
// for `routines` running together, with frames of `frameBytesEach` bytes on average (a routine
// awaiting another counts the frames of both). Past that the pools grow by themselves.
// InvalidArgumentError below 0.
void ReserveRoutines(World& world, int routines, std::size_t frameBytesEach = 256);
// In routines running at once.
[[nodiscard]] PoolUse RoutineUse(World& world);
// In bytes of the frames of every world's routines.
[[nodiscard]] PoolUse RoutineFrameUse() noexcept;

// --- Waits ---
namespace detail {
void SetWaitForEndOfFrame(Routine::Handle awaiting);
void SetWaitUntil(Routine::Handle awaiting, std::function<bool()> condition);
}  // namespace detail

// Waits `seconds` of scaled game time.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        if (auto* s = h.promise().waitState)
            s->Set(WaitKind::ScaledSeconds, detail::g_routineClock->time + seconds);
    }
    void await_resume() const noexcept {}
};
// Waits `seconds` of unscaled time (ignores the time scale).
struct WaitUnscaledSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        if (auto* s = h.promise().waitState)
            s->Set(WaitKind::UnscaledSeconds, detail::g_routineClock->unscaledTime + seconds);
    }
    void await_resume() const noexcept {}
};
// Resumes in the next frame's routine step. Every resume starts with no wait, which is this one,
// so suspending writes nothing.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle) const noexcept {}
    void await_resume() const noexcept {}
};
// Resumes at the end of this frame (after rendering), or of the next one when already there.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SetWaitForEndOfFrame(h); }
    void await_resume() const noexcept {}
};
// Checks `condition` once per frame in the routine step; resumes when it holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) const { detail::SetWaitUntil(h, condition); }
    void await_resume() const noexcept {}
};

}  // namespace engine
