#pragma once
// Internal to engine/tween: the tween system behind the handles, a pool of tween slots stepped
// once per frame in FramePhase::Tweens. Only the module's .cpp files include this header.
//
// Slots live in fixed chunks so their addresses never move while callbacks run. A killed slot is
// "retired": its handles turn invalid at once, but its callables stay alive until the slot is
// reclaimed, which happens only when no tween code is on the stack (end of a step, or a new tween
// needing a slot), so a callback may kill its own tween safely.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/GuardedCall.h"
#include "engine/core/PoolUse.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"

namespace engine::tween_detail {

using detail::TweenCallbackKind;
using detail::TweenId;

constexpr std::uint32_t kNone = 0xffffffffu;
constexpr std::uint32_t kChunkSize = 256;
constexpr int kCallbackKinds = 5;
constexpr double kForever = std::numeric_limits<double>::infinity();

enum class SlotState : std::uint8_t { Free, Active, Retired };
enum class TweenMode : std::uint8_t { Lerp, Punch };

constexpr std::uint8_t Bit(TweenCallbackKind kind) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
}

struct SequenceItem {
    double start = 0;
    double end = 0;
    std::uint32_t child = kNone;  // the tween's slot, or kNone for a timed callback
    std::uint32_t callback = 0;   // index into timedCallbacks
};

// What a step rarely touches, kept apart so that stepping streams through small hot slots.
struct TweenSlotCold {
    TweenGetter getter;
    TweenCallback callbacks[kCallbackKinds];
    std::vector<SequenceItem> items;  // sorted by start, stable
    std::vector<TweenCallback> timedCallbacks;
};

// Laid out so that a step's fast path reads three cache lines: the first two here, and the
// setter's table pointer with the start of its capture.
struct TweenSlot {
    // --- first line: what every step looks at ---
    std::uint32_t serial = 0;      // 0 while free or retired: no handle matches
    std::uint32_t parent = kNone;  // the sequence that runs it
    SlotState state = SlotState::Free;
    bool paused = false;
    bool simple = false;  // started, one cycle of a plain interpolation: the step's fast path
    bool unscaled = false;
    Ease ease = kDefaultEase;
    std::uint8_t callbackMask = 0;
    double inverseDuration = 0;  // of a simple tween
    double delay = 0;
    double clock = 0;      // seconds advanced, the delay included
    double position = -1;  // last rendered time after the delay; -1 before the first
    TweenTarget target;
    // --- second line: the values, and where a transform shortcut writes them ---
    TweenValue start, change;
    Transform* direct = nullptr;  // guarded by `target`, which is the same transform
    detail::TransformChannel channel = detail::TransformChannel::None;
    TweenSetter setter;
    TweenValue end;
    // --- the rest ---
    double duration = 0;  // one cycle; for a sequence, its timeline's length
    TweenSlotCold* cold = nullptr;
    std::uint32_t index = 0;
    bool isSequence = false;
    bool stepped = false;  // advanced at least once: too late to put in a sequence
    bool started = false;  // delay over, start values read
    bool startPreset = false;
    bool relative = false;
    bool snapping = false;
    bool failed = false;     // a tween inside a sequence that threw or lost its target
    bool rendering = false;  // inside Goto: a Complete() from its callbacks waits for it
    bool completeRequested = false;
    LoopType loopType = LoopType::Restart;
    TweenValueType type = TweenValueType::Float;
    TweenMode mode = TweenMode::Lerp;
    std::uint8_t runningCallbacks = 0;
    std::int32_t loops = 1;
    std::int32_t vibrations = 10;
    float elasticity = 1;
    double lastInsertStart = 0;
};

class TweenSystem final : public WorldSystem {
public:
    explicit TweenSystem(World& world);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The running tween behind `id`, or nullptr.
    TweenSlot* Find(TweenId id) noexcept {
        if (id.serial == 0 || id.slot >= _chunks.size() * kChunkSize) return nullptr;
        TweenSlot& slot = At(id.slot);
        return slot.serial == id.serial && slot.state == SlotState::Active ? &slot : nullptr;
    }
    TweenSlot& At(std::uint32_t index) noexcept {
        return _chunks[index / kChunkSize][index % kChunkSize];
    }
    const TweenSlot& At(std::uint32_t index) const noexcept {
        return _chunks[index / kChunkSize][index % kChunkSize];
    }
    TweenId IdOf(const TweenSlot& slot) const noexcept { return {slot.index, slot.serial}; }
    TweenSlot& Allocate();
    // Called when a tween gets a target: one destroyed already is found at the next step.
    void TargetSet(const TweenTarget& target) noexcept;
    // Room for `tweens` at once, so that making them never grows the pool.
    void Reserve(std::size_t tweens);
    // In tween slots (sequences and the tweens inside them count).
    [[nodiscard]] PoolUse use() const noexcept;

    // --- Stepping ---
    void Step();

    // Runs `body` on `slot`; an error kills that tween only, after being logged.
    template <class F>
    void Guarded(TweenSlot& slot, F&& body) {
        const std::uint32_t serial = slot.serial;
        if (!GuardedCall([&slot] { return Where(slot); }, body) && slot.serial == serial)
            Retire(slot, false);
    }

    // Moves `slot` to `clock` seconds (its delay included). False when it is gone afterwards.
    bool Advance(TweenSlot& slot, double clock);
    bool Startup(TweenSlot& slot);
    static void RefreshFastPath(TweenSlot& slot) noexcept;
    void RenderLerp(TweenSlot& slot, float t);

    // Renders `slot` at `position` seconds after its delay and runs the callbacks that this
    // crosses. False when it is gone afterwards.
    bool Goto(TweenSlot& slot, double position, double total);

    // Runs `render` (which may call user code) on `slot`, then a Complete() that it asked for.
    template <class F>
    bool Rendering(TweenSlot& slot, F&& render);
    bool Render(TweenSlot& slot, double position, double total);
    void RenderValue(TweenSlot& slot, double position);

    // A sequence from `previous` to `position` (seconds after its delay): every tween and
    // callback on the way, cycle by cycle.
    void RenderTimeline(TweenSlot& sequence, double previous, double position);

    // Timeline time of cycle-local time `local`: mirrored on backward cycles, eased.
    static double TimelineAt(const TweenSlot& sequence, double local, bool backwards);

    // Time within cycle `cycle` at `position`; the very end is exactly the cycle's length.
    static double LocalAt(const TweenSlot& sequence, double position, std::int64_t cycle);

    // The cycle that `position` falls in; a boundary belongs to the cycle that ends there, so
    // the frame that ends a cycle shows its end.
    static std::int64_t CycleAt(double position, double d, std::int32_t loops);

    // Plays the sequence's items between timeline times `a` and `b` (either direction).
    void RenderSegment(TweenSlot& sequence, double a, double b);

    // Puts the started items of a sequence back at their start values, last item first, for the
    // next cycle of a restarting loop.
    void Rewind(TweenSlot& sequence);

    // --- Ending ---
    void Complete(TweenSlot& slot);

    // Ends a tween now; its handles turn invalid at once. `fireKill` runs OnKill (not for errors
    // and destroyed targets).
    void Retire(TweenSlot& slot, bool fireKill);
    int KillTweensOf(const TweenTarget& target, bool complete);
    int ActiveCount() const noexcept;

    // --- Calls into user code ---

    // Runs one of the tween's callbacks; a callback that makes its own tween call it again (an
    // update that completes the tween) is not re-entered.
    bool Invoke(TweenSlot& slot, TweenCallbackKind kind);
    template <class F>
    void InvokeUser(F& callable);
    TweenValue CallGetter(TweenSlot& slot);
    void CallSetter(TweenSlot& slot, const TweenValue& value);

    // --- Timing helpers ---
    static std::int32_t EffectiveLoops(const TweenSlot& slot) noexcept {
        return slot.loops < 0 && slot.parent != kNone ? 1 : slot.loops;
    }
    static double Total(const TweenSlot& slot) noexcept {
        if (slot.duration <= 0) return 0;
        const std::int32_t loops = EffectiveLoops(slot);
        return loops < 0 ? std::numeric_limits<double>::infinity()
                         : static_cast<double>(slot.duration) * loops;
    }
    // Length of a tween inside a sequence, its delay included.
    static double LengthInSequence(const TweenSlot& slot) noexcept {
        return slot.delay + Total(slot);
    }
    static int CyclesEnded(const TweenSlot& slot, double previous, double position,
                           double total) noexcept;
    // The component to name when the tween's code throws; a cast, so looked up only then.
    static const Component* Where(const TweenSlot& slot) noexcept;
    bool IsPlaying(const TweenSlot& slot) noexcept;
    bool CanReclaim() const noexcept { return !_stepping && _callbackDepth == 0; }

private:
    void ResetSettings(TweenSlot& slot);
    void AddChunk();

    // Returns retired slots to the free list once nothing refers to them any more.
    void Reclaim();
    World& _world;
    std::vector<std::unique_ptr<TweenSlot[]>> _chunks;
    std::vector<std::unique_ptr<TweenSlotCold[]>> _coldChunks;
    std::vector<std::uint32_t> _free;
    std::vector<std::uint32_t> _retired;
    std::vector<TweenSlot*> _active;      // in creation order: later tweens write last
    std::vector<TweenSlot*> _pending;     // made since the last step began
    std::uint64_t _checkedDestroyed = 0;  // objects destroyed when every target was checked
    std::size_t _peak = 0;
    int _growths = 0;
    bool _stepping = false;
    int _callbackDepth = 0;
};

// The current world's tween system, or nullptr when it has none (or there is no world).
TweenSystem* SystemOrNull() noexcept;
// The current world's tween system, made on first use; InvalidOperationError without a world.
TweenSystem& SystemForCreate();
// The running tween behind `id` in the current world, or nullptr.
TweenSlot* Lookup(TweenId id) noexcept;

}  // namespace engine::tween_detail
