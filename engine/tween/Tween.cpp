// The tween system: a pool of tween slots stepped once per frame in FramePhase::Tweens.
//
// Slots live in fixed chunks so their addresses never move while callbacks run. A killed slot is
// "retired": its handles turn invalid at once, but its callables stay alive until the slot is
// reclaimed, which happens only when no tween code is on the stack (end of a step, or a new tween
// needing a slot), so a callback may kill its own tween safely.
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {
namespace {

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

std::uint32_t g_nextSerial = 1;

std::uint32_t NextSerial() noexcept {
    const std::uint32_t serial = g_nextSerial++;
    if (g_nextSerial == 0) g_nextSerial = 1;
    return serial;
}

const char* TypeName(TweenValueType type) noexcept {
    switch (type) {
        case TweenValueType::Float:
            return "float";
        case TweenValueType::Int:
            return "int";
        case TweenValueType::Vector2:
            return "Vec2";
        case TweenValueType::Vector3:
            return "Vec3";
        case TweenValueType::Vector4:
            return "Vec4";
        case TweenValueType::Rotation:
            return "Quat";
        case TweenValueType::Colour:
            return "Color";
    }
    return "?";
}

Quat ToQuat(const TweenValue& v) {
    return TweenValueTraits<Quat>::Unpack(v);
}
TweenValue FromQuat(Quat q) {
    return TweenValueTraits<Quat>::Pack(q);
}

// Offset of a punch at eased progress `e`, as a fraction of the punch: `vibrations` half swings,
// alternately out and back, each one smaller, and exactly 0 at both ends.
float PunchWave(float e, int vibrations, float elasticity) noexcept {
    if (!(e > 0) || e >= 1) return 0;
    const auto n = static_cast<float>(vibrations);
    const float x = e * n;
    const float swing = std::floor(x);
    const float amplitude = (n - swing) / n;
    const float s = std::sin(3.14159265358979f * (x - swing)) * amplitude;
    return static_cast<int>(swing) % 2 == 1 ? -s * elasticity : s;
}

void CheckSeconds(float seconds, const char* where, const char* what) {
    if (!std::isfinite(seconds) || seconds < 0) {
        throw InvalidArgumentError(
            Str(where, ": ", what, " must be a finite number of seconds >= 0, got ", seconds));
    }
}

class TweenSystem;
TweenSystem* g_cachedSystem = nullptr;
World* g_cachedWorld = nullptr;

class TweenSystem final : public WorldSystem {
public:
    explicit TweenSystem(World& world) : _world(world) {
        world.AddFrameStep(FramePhase::Tweens, [this] { Step(); });
    }
    ~TweenSystem() override {
        if (g_cachedSystem == this) {
            g_cachedSystem = nullptr;
            g_cachedWorld = nullptr;
        }
    }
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

    TweenSlot& Allocate() {
        if (_free.empty() && !_retired.empty() && CanReclaim()) Reclaim();
        if (_free.empty()) Grow();
        const std::uint32_t index = _free.back();
        _free.pop_back();
        TweenSlot& slot = At(index);
        ResetSettings(slot);
        slot.serial = NextSerial();
        slot.state = SlotState::Active;
        _pending.push_back(&slot);
        return slot;
    }

    // --- Stepping ---

    void Step() {
        if (!_pending.empty()) {
            _active.insert(_active.end(), _pending.begin(), _pending.end());
            _pending.clear();
        }
        const double scaledDelta = _world.time().deltaTime;
        const double unscaledDelta = _world.time().unscaledDeltaTime;
        _stepping = true;
        const std::size_t count =
            _active.size();  // tweens made from here on wait for the next step
        for (std::size_t i = 0; i < count; ++i) {
            TweenSlot& slot = *_active[i];
            if (slot.state != SlotState::Active || slot.parent != kNone || slot.paused) continue;
            if (!slot.target.IsAlive()) {
                Retire(slot, false);
                continue;
            }
            const double delta = slot.unscaled ? unscaledDelta : scaledDelta;
            Guarded(slot, [&] {
                const double clock = slot.clock + delta;
                const double position = clock - slot.delay;
                const double t = position * slot.inverseDuration;
                if (slot.simple && t < 1) {
                    // Most frames of most tweens: no cycle, start or end to handle.
                    slot.clock = clock;
                    slot.position = position;
                    if (slot.direct && !(slot.callbackMask & Bit(TweenCallbackKind::Update))) {
                        RenderLerp(slot, static_cast<float>(t));  // no user code runs
                    } else {
                        Rendering(slot, [&] {
                            RenderLerp(slot, static_cast<float>(t));
                            return Invoke(slot, TweenCallbackKind::Update);
                        });
                    }
                    return;
                }
                Advance(slot, clock);
            });
        }
        _stepping = false;
        Reclaim();
    }

    // Runs `body` on `slot`; an error kills that tween only, after being logged.
    template <class F>
    void Guarded(TweenSlot& slot, F&& body) {
        const std::uint32_t serial = slot.serial;
        if (!GuardedCall(Where(slot), body) && slot.serial == serial) Retire(slot, false);
    }

    // Moves `slot` to `clock` seconds (its delay included). False when it is gone afterwards.
    bool Advance(TweenSlot& slot, double clock) {
        slot.clock = clock;
        slot.stepped = true;
        const double afterDelay = clock - slot.delay;
        if (afterDelay < 0 && !slot.started) return true;
        if (!slot.started && !Startup(slot)) return false;
        const double total = Total(slot);
        return Goto(slot, std::clamp(afterDelay, 0.0, total), total);
    }

    bool Startup(TweenSlot& slot) {
        slot.started = true;
        const std::uint32_t serial = slot.serial;
        if (!Invoke(slot, TweenCallbackKind::Start)) return false;
        if (slot.isSequence) return true;
        if (!slot.startPreset) slot.start = CallGetter(slot);
        if (slot.serial != serial) return false;
        if (slot.mode == TweenMode::Punch) {
            slot.change = slot.end;
            return true;
        }
        if (slot.type == TweenValueType::Rotation) {
            if (slot.relative) slot.end = FromQuat(ToQuat(slot.start) * ToQuat(slot.end));
            return true;
        }
        if (slot.relative) {
            slot.end.i += slot.start.i;
            for (int k = 0; k < 4; ++k) slot.end.f[k] += slot.start.f[k];
        }
        for (int k = 0; k < 4; ++k) slot.change.f[k] = slot.end.f[k] - slot.start.f[k];
        RefreshFastPath(slot);
        return true;
    }

    static void RefreshFastPath(TweenSlot& slot) noexcept {
        slot.simple = slot.started && !slot.isSequence && slot.parent == kNone &&
                      slot.mode == TweenMode::Lerp && slot.type != TweenValueType::Int &&
                      slot.type != TweenValueType::Rotation && !slot.snapping && slot.loops == 1 &&
                      slot.duration > 0;
        slot.inverseDuration = slot.simple ? 1 / slot.duration : 0;
    }

    void RenderLerp(TweenSlot& slot, float t) {
        const float e = EaseValue(slot.ease, t);
        TweenValue value;
        for (int k = 0; k < 4; ++k) value.f[k] = slot.start.f[k] + slot.change.f[k] * e;
        if (slot.direct) {
            const Vec3 v(value.f[0], value.f[1], value.f[2]);
            switch (slot.channel) {
                case detail::TransformChannel::Position:
                    slot.direct->SetPosition(v);
                    return;
                case detail::TransformChannel::LocalPosition:
                    slot.direct->SetLocalPosition(v);
                    return;
                case detail::TransformChannel::LocalScale:
                    slot.direct->SetLocalScale(v);
                    return;
                case detail::TransformChannel::None:
                    break;
            }
        }
        CallSetter(slot, value);
    }

    // Renders `slot` at `position` seconds after its delay and runs the callbacks that this
    // crosses. False when it is gone afterwards.
    bool Goto(TweenSlot& slot, double position, double total) {
        return Rendering(slot, [&] { return Render(slot, position, total); });
    }

    // Runs `render` (which may call user code) on `slot`, then a Complete() that it asked for.
    template <class F>
    bool Rendering(TweenSlot& slot, F&& render) {
        const std::uint32_t serial = slot.serial;
        bool alive;
        {
            slot.rendering = true;
            struct Done {
                TweenSlot& slot;
                ~Done() { slot.rendering = false; }
            } done{slot};
            alive = render();
        }
        if (slot.serial == serial && slot.completeRequested) {
            slot.completeRequested = false;
            Complete(slot);
            return false;
        }
        return alive;
    }

    bool Render(TweenSlot& slot, double position, double total) {
        const std::uint32_t serial = slot.serial;
        const double previous = slot.position;
        if (slot.isSequence) {
            RenderTimeline(slot, previous, position);
        } else {
            RenderValue(slot, position);
        }
        if (slot.serial != serial) return false;
        slot.position = position;
        if (!Invoke(slot, TweenCallbackKind::Update)) return false;
        for (int n = CyclesEnded(slot, previous, position, total); n > 0; --n) {
            if (!Invoke(slot, TweenCallbackKind::StepComplete)) return false;
        }
        if (position >= total && previous < total) {
            if (!Invoke(slot, TweenCallbackKind::Complete)) return false;
            if (slot.parent == kNone) {
                Retire(slot, true);
                return false;
            }
        }
        return true;
    }

    void RenderValue(TweenSlot& slot, double position) {
        float t = 1;
        const double d = slot.duration;
        if (d > 0 && EffectiveLoops(slot) == 1) {
            t = position >= d ? 1.f : static_cast<float>(std::max(position, 0.0) / d);
        } else if (d > 0) {
            const std::int32_t loops = EffectiveLoops(slot);
            std::int64_t cycle;
            double local;
            if (loops > 0 && position >= d * loops) {
                cycle = loops - 1;
                local = d;
            } else {
                cycle = CycleAt(position, d, loops);
                local = position - static_cast<double>(cycle) * d;
            }
            t = static_cast<float>(std::clamp(local / d, 0.0, 1.0));
            if (slot.loopType == LoopType::Yoyo && cycle % 2 == 1) t = 1 - t;
        }
        const float e = EaseValue(slot.ease, t);
        TweenValue value = slot.start;
        if (slot.mode == TweenMode::Punch) {
            const float wave = PunchWave(e, slot.vibrations, slot.elasticity);
            if (wave != 0) {
                const Vec3 offset =
                    Vec3(slot.change.f[0], slot.change.f[1], slot.change.f[2]) * wave;
                if (slot.type == TweenValueType::Rotation) {
                    value = FromQuat(ToQuat(slot.start) * QuatFromEulerDegrees(offset));
                } else {
                    for (int k = 0; k < 3; ++k) value.f[k] += offset[k];
                }
            }
        } else if (slot.type == TweenValueType::Int) {
            const double v = std::round(static_cast<double>(slot.start.i) +
                                        (static_cast<double>(slot.end.i) - slot.start.i) * e);
            value.i = static_cast<std::int32_t>(
                std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                           static_cast<double>(std::numeric_limits<std::int32_t>::max())));
        } else if (e == 1) {
            value = slot.end;  // the end value exactly, whatever the rounding on the way
        } else if (slot.type == TweenValueType::Rotation) {
            value = FromQuat(glm::slerp(ToQuat(slot.start), ToQuat(slot.end), e));
        } else {
            // Unused components are 0 in both, so all four can go at once.
            for (int k = 0; k < 4; ++k) value.f[k] += slot.change.f[k] * e;
        }
        if (slot.snapping && slot.type != TweenValueType::Rotation &&
            slot.type != TweenValueType::Colour) {
            for (int k = 0; k < 4; ++k) value.f[k] = std::round(value.f[k]);
        }
        CallSetter(slot, value);
    }

    // A sequence from `previous` to `position` (seconds after its delay): every tween and
    // callback on the way, cycle by cycle.
    void RenderTimeline(TweenSlot& sequence, double previous, double position) {
        const double d = sequence.duration;
        if (d <= 0) {
            if (previous < 0) RenderSegment(sequence, -1, 0);
            return;
        }
        const std::uint32_t serial = sequence.serial;
        const std::int32_t loops = EffectiveLoops(sequence);
        const bool forward = position >= previous;
        const std::int64_t first = previous < 0 ? 0 : CycleAt(previous, d, loops);
        const std::int64_t last = CycleAt(position, d, loops);
        for (std::int64_t c = first;; c += forward ? 1 : -1) {
            const bool backwards = sequence.loopType == LoopType::Yoyo && c % 2 == 1;
            double from = c == first ? (previous < 0 ? -1 : LocalAt(sequence, previous, c))
                                     : (forward ? 0 : d);
            const double to = c == last ? LocalAt(sequence, position, c) : (forward ? d : 0);
            if (c != first && forward && sequence.loopType == LoopType::Restart) {
                Rewind(sequence);
                if (sequence.serial != serial) return;
                from = -1;
            }
            RenderSegment(sequence, TimelineAt(sequence, from, backwards),
                          TimelineAt(sequence, to, backwards));
            if (sequence.serial != serial || c == last) return;
        }
    }

    // Timeline time of cycle-local time `local`: mirrored on backward cycles, eased.
    static double TimelineAt(const TweenSlot& sequence, double local, bool backwards) {
        if (local < 0) return local;  // before the start: lets items at 0 run
        const double d = sequence.duration;
        double t = backwards ? d - local : local;
        if (sequence.ease != Ease::Linear)
            t = d * EaseValue(sequence.ease, static_cast<float>(t / d));
        return t;
    }

    // Time within cycle `cycle` at `position`; the very end is exactly the cycle's length.
    static double LocalAt(const TweenSlot& sequence, double position, std::int64_t cycle) {
        const double d = sequence.duration;
        const std::int32_t loops = EffectiveLoops(sequence);
        if (loops > 0 && cycle == loops - 1 && position >= Total(sequence)) return d;
        return std::clamp(position - static_cast<double>(cycle) * d, 0.0, d);
    }

    // The cycle that `position` falls in; a boundary belongs to the cycle that ends there, so
    // the frame that ends a cycle shows its end.
    static std::int64_t CycleAt(double position, double d, std::int32_t loops) {
        if (loops > 0 && position >= d * loops) return loops - 1;
        return position > 0 ? static_cast<std::int64_t>(std::ceil(position / d)) - 1 : 0;
    }

    // Plays the sequence's items between timeline times `a` and `b` (either direction).
    void RenderSegment(TweenSlot& sequence, double a, double b) {
        const std::uint32_t serial = sequence.serial;
        const bool forward = b >= a;
        const std::size_t count = sequence.cold->items.size();
        for (std::size_t n = 0; n < count; ++n) {
            const SequenceItem item = sequence.cold->items[forward ? n : count - 1 - n];
            if (item.child == kNone) {
                const bool crossed = forward ? (a < item.start && item.start <= b)
                                             : (b <= item.start && item.start < a);
                if (crossed) {
                    InvokeUser(sequence.cold->timedCallbacks[item.callback]);
                    if (sequence.serial != serial) return;
                }
                continue;
            }
            if (forward ? (item.start > b || (item.end <= a && a >= 0))
                        : (item.start > a || item.end < b)) {
                continue;
            }
            TweenSlot& child = At(item.child);
            if (child.failed) continue;
            if (!child.target.IsAlive()) {
                child.failed = true;
                continue;
            }
            // Past its end counts as its end exactly, whatever the rounding of the sums.
            if (!GuardedCall(Where(child),
                             [&] { Advance(child, b >= item.end ? kForever : b - item.start); })) {
                child.failed = true;
            }
            if (sequence.serial != serial) return;
        }
    }

    // Puts the started items of a sequence back at their start values, last item first, for the
    // next cycle of a restarting loop.
    void Rewind(TweenSlot& sequence) {
        const std::uint32_t serial = sequence.serial;
        for (std::size_t n = sequence.cold->items.size(); n-- > 0;) {
            const SequenceItem item = sequence.cold->items[n];
            if (item.child == kNone) continue;
            TweenSlot& child = At(item.child);
            if (child.failed || !child.started) continue;
            const bool rewound = GuardedCall(Where(child), [&] {
                if (child.isSequence) {
                    Rewind(child);
                } else {
                    RenderValue(child, 0);
                }
            });
            if (!rewound) child.failed = true;
            if (sequence.serial != serial) return;
            child.position = -1;
            child.clock = 0;
        }
    }

    // --- Ending ---

    void Complete(TweenSlot& slot) {
        if (slot.rendering) {
            slot.completeRequested = true;  // once the render that runs this callback is done
            return;
        }
        const std::uint32_t serial = slot.serial;
        if (!slot.started) {
            slot.clock = std::max(slot.clock, slot.delay);
            if (!Startup(slot)) return;
        }
        const double total = Total(slot);
        if (std::isfinite(total)) {
            Goto(slot, total, total);  // runs OnComplete and retires it
            if (slot.serial == serial) Retire(slot, true);
            return;
        }
        const double d = slot.duration;
        const double cycleEnd =
            static_cast<double>(CycleAt(std::max(slot.position, 0.0), d, -1) + 1) * d;
        if (!Goto(slot, cycleEnd, total)) return;
        if (!Invoke(slot, TweenCallbackKind::Complete)) return;
        Retire(slot, true);
    }

    // Ends a tween now; its handles turn invalid at once. `fireKill` runs OnKill (not for errors
    // and destroyed targets).
    void Retire(TweenSlot& slot, bool fireKill) {
        if (slot.state != SlotState::Active) return;
        slot.state = SlotState::Retired;
        slot.serial = 0;
        _retired.push_back(slot.index);
        if (slot.isSequence) {
            for (const SequenceItem& item : slot.cold->items) {
                if (item.child != kNone) Retire(At(item.child), fireKill && !At(item.child).failed);
            }
        }
        if (fireKill && (slot.callbackMask & Bit(TweenCallbackKind::Kill))) {
            GuardedCall(Where(slot), [&] {
                InvokeUser(slot.cold->callbacks[static_cast<int>(TweenCallbackKind::Kill)]);
            });
        }
    }

    int KillTweensOf(const TweenTarget& target, bool complete) {
        int killed = 0;
        for (std::vector<TweenSlot*>* list : {&_active, &_pending}) {
            const std::size_t count = list->size();
            for (std::size_t i = 0; i < count; ++i) {
                TweenSlot& slot = *(*list)[i];
                if (slot.state != SlotState::Active || slot.parent != kNone ||
                    !(slot.target == target)) {
                    continue;
                }
                ++killed;
                if (complete) {
                    Guarded(slot, [&] { Complete(slot); });
                } else {
                    Retire(slot, true);
                }
            }
        }
        return killed;
    }

    int ActiveCount() const noexcept {
        int count = 0;
        for (const std::vector<TweenSlot*>* list : {&_active, &_pending}) {
            for (const TweenSlot* slot : *list) {
                if (slot->state == SlotState::Active && slot->parent == kNone) ++count;
            }
        }
        return count;
    }

    // --- Calls into user code ---

    // Runs one of the tween's callbacks; a callback that makes its own tween call it again (an
    // update that completes the tween) is not re-entered.
    bool Invoke(TweenSlot& slot, TweenCallbackKind kind) {
        const std::uint8_t bit = Bit(kind);
        if ((slot.callbackMask & bit) && !(slot.runningCallbacks & bit)) {
            const std::uint32_t serial = slot.serial;
            slot.runningCallbacks |= bit;
            struct Done {
                TweenSlot& slot;
                std::uint8_t bit;
                ~Done() { slot.runningCallbacks &= static_cast<std::uint8_t>(~bit); }
            } done{slot, bit};
            InvokeUser(slot.cold->callbacks[static_cast<int>(kind)]);
            return slot.serial == serial;
        }
        return slot.state == SlotState::Active;
    }

    template <class F>
    void InvokeUser(F& callable) {
        ++_callbackDepth;
        struct Done {
            int& depth;
            ~Done() { --depth; }
        } done{_callbackDepth};
        callable();
    }

    TweenValue CallGetter(TweenSlot& slot) {
        ++_callbackDepth;
        struct Done {
            int& depth;
            ~Done() { --depth; }
        } done{_callbackDepth};
        return slot.cold->getter();
    }
    void CallSetter(TweenSlot& slot, const TweenValue& value) {
        ++_callbackDepth;
        struct Done {
            int& depth;
            ~Done() { --depth; }
        } done{_callbackDepth};
        slot.setter(value);
    }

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
                           double total) noexcept {
        if (position < previous) return 0;
        if (slot.duration <= 0 || EffectiveLoops(slot) == 1)
            return position >= total && previous < total ? 1 : 0;
        const auto completed = [&](double p) -> double {
            if (p < 0) return 0;
            if (p >= total) return EffectiveLoops(slot);
            return std::floor(p / slot.duration);
        };
        return static_cast<int>(std::min(completed(position) - completed(previous), 1e6));
    }

    static const Component* Where(const TweenSlot& slot) noexcept {
        return dynamic_cast<const Component*>(slot.target.object());
    }

    bool IsPlaying(const TweenSlot& slot) noexcept {
        const TweenSlot* top = &slot;
        while (top->parent != kNone) top = &At(top->parent);
        return !top->paused;
    }

    bool CanReclaim() const noexcept { return !_stepping && _callbackDepth == 0; }

private:
    void ResetSettings(TweenSlot& slot) {
        slot.parent = kNone;
        slot.isSequence = slot.paused = slot.stepped = slot.started = slot.startPreset = false;
        slot.unscaled = slot.relative = slot.snapping = slot.failed = slot.simple = false;
        slot.rendering = slot.completeRequested = false;
        slot.ease = kDefaultEase;
        slot.loopType = LoopType::Restart;
        slot.type = TweenValueType::Float;
        slot.mode = TweenMode::Lerp;
        slot.callbackMask = slot.runningCallbacks = 0;
        slot.loops = 1;
        slot.vibrations = 10;
        slot.elasticity = 1;
        slot.duration = 0;
        slot.inverseDuration = 0;
        slot.delay = 0;
        slot.clock = 0;
        slot.position = -1;
        slot.target = {};
        slot.direct = nullptr;
        slot.channel = detail::TransformChannel::None;
        slot.start = slot.end = slot.change = {};
        slot.lastInsertStart = 0;
    }

    void Grow() {
        const auto base = static_cast<std::uint32_t>(_chunks.size() * kChunkSize);
        _chunks.push_back(std::make_unique<TweenSlot[]>(kChunkSize));
        _coldChunks.push_back(std::make_unique<TweenSlotCold[]>(kChunkSize));
        _free.reserve(_chunks.size() *
                      kChunkSize);  // room for every slot: reclaiming never grows it
        for (std::uint32_t i = kChunkSize; i-- > 0;) {
            TweenSlot& slot = At(base + i);
            slot.index = base + i;
            slot.cold = &_coldChunks.back()[i];
            _free.push_back(base + i);
        }
    }

    // Returns retired slots to the free list once nothing refers to them any more.
    void Reclaim() {
        if (_retired.empty()) return;
        const auto gone = [](const TweenSlot* slot) {
            return slot->state != SlotState::Active || slot->parent != kNone;
        };
        std::erase_if(_active, gone);
        std::erase_if(_pending, gone);
        for (std::uint32_t index : _retired) {
            TweenSlot& slot = At(index);
            slot.cold->getter.Reset();
            slot.setter.Reset();
            for (TweenCallback& callback : slot.cold->callbacks) callback.Reset();
            slot.cold->items.clear();
            slot.cold->timedCallbacks.clear();
            slot.state = SlotState::Free;
            _free.push_back(index);
        }
        _retired.clear();
    }

    World& _world;
    std::vector<std::unique_ptr<TweenSlot[]>> _chunks;
    std::vector<std::unique_ptr<TweenSlotCold[]>> _coldChunks;
    std::vector<std::uint32_t> _free;
    std::vector<std::uint32_t> _retired;
    std::vector<TweenSlot*> _active;   // in creation order: later tweens write last
    std::vector<TweenSlot*> _pending;  // made since the last step began
    bool _stepping = false;
    int _callbackDepth = 0;
};

TweenSystem* SystemOrNull() noexcept {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    if (world == g_cachedWorld && g_cachedSystem) return g_cachedSystem;
    TweenSystem* system = world->FindSystem<TweenSystem>();
    if (system) {
        g_cachedWorld = world;
        g_cachedSystem = system;
    }
    return system;
}

TweenSystem& SystemForCreate() {
    World& world = World::Current();
    if (&world == g_cachedWorld && g_cachedSystem) return *g_cachedSystem;
    TweenSystem& system = world.System<TweenSystem>();
    g_cachedWorld = &world;
    g_cachedSystem = &system;
    return system;
}

// The running tween behind `id` in the current world, or nullptr.
TweenSlot* Lookup(TweenId id) noexcept {
    TweenSystem* system = SystemOrNull();
    return system ? system->Find(id) : nullptr;
}

// The tween behind `id` when its timing may still change: InvalidOperationError inside a
// sequence.
TweenSlot* LookupForTiming(TweenId id, const char* where) {
    TweenSlot* slot = Lookup(id);
    if (slot && slot->parent != kNone) {
        throw InvalidOperationError(
            Str(where, ": the tween belongs to a sequence; set its timing before adding it"));
    }
    return slot;
}

TweenSlot* LookupSequence(TweenId id, const char* where) {
    TweenSlot* slot = Lookup(id);
    if (!slot) return nullptr;
    if (slot->stepped)
        throw InvalidOperationError(Str(where, ": the sequence has already started"));
    return slot;
}

}  // namespace

namespace detail {

void TweenSetEase(TweenId id, Ease ease) {
    if (TweenSlot* slot = Lookup(id)) slot->ease = ease;
}

void TweenSetDelay(TweenId id, float seconds) {
    CheckSeconds(seconds, "Tween::SetDelay", "the delay");
    if (TweenSlot* slot = LookupForTiming(id, "Tween::SetDelay"); slot && !slot->started) {
        slot->delay = seconds;
    }
}

void TweenSetLoops(TweenId id, int loops, LoopType type) {
    if (loops == 0 || loops < -1) {
        throw InvalidArgumentError(
            Str("Tween::SetLoops: loops must be -1 (forever) or at least 1, got ", loops));
    }
    if (TweenSlot* slot = LookupForTiming(id, "Tween::SetLoops")) {
        slot->loops = loops;
        slot->loopType = type;
        TweenSystem::RefreshFastPath(*slot);
    }
}

void TweenSetTarget(TweenId id, const TweenTarget& target) {
    if (TweenSlot* slot = Lookup(id)) {
        slot->target = target;
        slot->direct = nullptr;  // the target no longer guards it
    }
}

void TweenBindTransform(TweenId id, Transform& transform, TransformChannel channel) {
    if (TweenSlot* slot = Lookup(id)) {
        slot->target = TweenTarget(transform);
        slot->direct = &transform;
        slot->channel = channel;
    }
}

void TweenSetUnscaled(TweenId id, bool unscaled) {
    if (TweenSlot* slot = Lookup(id)) slot->unscaled = unscaled;
}

void TweenSetRelative(TweenId id, bool relative) {
    if (TweenSlot* slot = Lookup(id); slot && !slot->started) slot->relative = relative;
}

void TweenSetSnapping(TweenId id, bool snapping) {
    if (TweenSlot* slot = Lookup(id)) {
        slot->snapping = snapping;
        TweenSystem::RefreshFastPath(*slot);
    }
}

void TweenSetCallback(TweenId id, TweenCallbackKind kind, TweenCallback callback) {
    TweenSlot* slot = Lookup(id);
    if (!slot) return;
    const std::uint8_t bit = Bit(kind);
    if (slot->runningCallbacks & bit) {
        throw InvalidOperationError("Tween: a callback cannot replace itself while it runs");
    }
    const bool set = static_cast<bool>(callback);
    slot->cold->callbacks[static_cast<int>(kind)] = std::move(callback);
    slot->callbackMask =
        static_cast<std::uint8_t>(set ? slot->callbackMask | bit : slot->callbackMask & ~bit);
}

void TweenFrom(TweenId id, TweenValueType type, const TweenValue& value) {
    TweenSlot* slot = Lookup(id);
    if (!slot || slot->isSequence) return;
    if (slot->type != type) {
        throw InvalidArgumentError(Str("Tween::From: the tween animates a ", TypeName(slot->type),
                                       ", not a ", TypeName(type)));
    }
    if (slot->started) return;
    slot->start = value;
    slot->startPreset = true;
    SystemOrNull()->CallSetter(*slot, value);
}

void TweenKill(TweenId id, bool complete) {
    TweenSystem* system = SystemOrNull();
    TweenSlot* slot = system ? system->Find(id) : nullptr;
    if (!slot || slot->parent != kNone) return;
    if (complete) {
        system->Guarded(*slot, [&] { system->Complete(*slot); });
    } else {
        system->Retire(*slot, true);
    }
}

void TweenComplete(TweenId id) {
    TweenKill(id, true);
}

void TweenPause(TweenId id) {
    if (TweenSlot* slot = Lookup(id); slot && slot->parent == kNone) slot->paused = true;
}

void TweenPlay(TweenId id) {
    if (TweenSlot* slot = Lookup(id); slot && slot->parent == kNone) slot->paused = false;
}

bool TweenIsActive(TweenId id) noexcept {
    return Lookup(id) != nullptr;
}

bool TweenIsPlaying(TweenId id) noexcept {
    TweenSlot* slot = Lookup(id);
    return slot && SystemOrNull()->IsPlaying(*slot);
}

float TweenDuration(TweenId id) noexcept {
    const TweenSlot* slot = Lookup(id);
    return slot ? static_cast<float>(slot->duration) : 0.f;
}

float TweenElapsed(TweenId id) noexcept {
    const TweenSlot* slot = Lookup(id);
    return slot ? static_cast<float>(std::max(0.0, slot->position)) : 0.f;
}

TweenId TweenCreate(TweenValueType type, TweenGetter getter, TweenSetter setter,
                    const TweenValue& end, float duration, const char* where) {
    CheckSeconds(duration, where, "the duration");
    TweenSystem& system = SystemForCreate();
    TweenSlot& slot = system.Allocate();
    slot.type = type;
    slot.end = end;
    slot.duration = duration;
    slot.cold->getter = std::move(getter);
    slot.setter = std::move(setter);
    return system.IdOf(slot);
}

TweenId TweenCreatePunch(TweenValueType type, TweenGetter getter, TweenSetter setter, Vec3 punch,
                         float duration, int vibrations, float elasticity, const char* where) {
    if (vibrations < 1) {
        throw InvalidArgumentError(Str(where, ": vibrations must be at least 1, got ", vibrations));
    }
    const TweenId id = TweenCreate(type, std::move(getter), std::move(setter),
                                   TweenValueTraits<Vec3>::Pack(punch), duration, where);
    TweenSlot& slot = *SystemOrNull()->Find(id);
    slot.mode = TweenMode::Punch;
    slot.vibrations = vibrations;
    slot.elasticity = std::isnan(elasticity) ? 1.f : std::clamp(elasticity, 0.f, 1.f);
    return id;
}

TweenId SequenceCreate() {
    TweenSystem& system = SystemForCreate();
    TweenSlot& slot = system.Allocate();
    slot.isSequence = true;
    slot.ease = Ease::Linear;
    return system.IdOf(slot);
}

void SequenceInsert(TweenId sequenceId, float atTime, TweenId tweenId, const char* where) {
    CheckSeconds(atTime, where, "the time");
    TweenSlot* sequence = LookupSequence(sequenceId, where);
    TweenSlot* tween = Lookup(tweenId);
    if (!sequence || !tween) return;
    if (tween->parent != kNone)
        throw InvalidOperationError(Str(where, ": the tween is already in a sequence"));
    if (tween->stepped) throw InvalidOperationError(Str(where, ": the tween has already started"));
    if (tween == sequence)
        throw InvalidOperationError(Str(where, ": a sequence cannot contain itself"));
    TweenSystem& system = *SystemOrNull();
    for (std::uint32_t p = sequence->parent; p != kNone; p = system.At(p).parent) {
        if (p == tween->index)
            throw InvalidOperationError(Str(where, ": a sequence cannot contain itself"));
    }
    tween->parent = sequence->index;
    const double start = atTime;
    SequenceItem item;
    item.start = start;
    item.end = start + TweenSystem::LengthInSequence(*tween);
    item.child = tween->index;
    auto at = std::upper_bound(sequence->cold->items.begin(), sequence->cold->items.end(), start,
                               [](double s, const SequenceItem& i) { return s < i.start; });
    sequence->cold->items.insert(at, item);
    sequence->duration = std::max(sequence->duration, item.end);
    sequence->lastInsertStart = start;
}

void SequenceAppend(TweenId sequence, TweenId tween) {
    const TweenSlot* slot = Lookup(sequence);
    if (!slot) return;
    SequenceInsert(sequence, static_cast<float>(slot->duration), tween, "Sequence::Append");
}

void SequenceJoin(TweenId sequence, TweenId tween) {
    const TweenSlot* slot = Lookup(sequence);
    if (!slot) return;
    SequenceInsert(sequence, static_cast<float>(slot->lastInsertStart), tween, "Sequence::Join");
}

void SequenceAppendInterval(TweenId id, float seconds) {
    CheckSeconds(seconds, "Sequence::AppendInterval", "the interval");
    if (TweenSlot* sequence = LookupSequence(id, "Sequence::AppendInterval"))
        sequence->duration += seconds;
}

void SequencePrependInterval(TweenId id, float seconds) {
    CheckSeconds(seconds, "Sequence::PrependInterval", "the interval");
    TweenSlot* sequence = LookupSequence(id, "Sequence::PrependInterval");
    if (!sequence) return;
    for (SequenceItem& item : sequence->cold->items) {
        item.start += seconds;
        item.end += seconds;
    }
    sequence->duration += seconds;
    sequence->lastInsertStart += seconds;
}

void SequenceInsertCallback(TweenId id, float atTime, TweenCallback callback, const char* where) {
    CheckSeconds(atTime, where, "the time");
    TweenSlot* sequence = LookupSequence(id, where);
    if (!sequence || !callback) return;
    SequenceItem item;
    item.start = item.end = atTime;
    item.callback = static_cast<std::uint32_t>(sequence->cold->timedCallbacks.size());
    sequence->cold->timedCallbacks.push_back(std::move(callback));
    auto at =
        std::upper_bound(sequence->cold->items.begin(), sequence->cold->items.end(), item.start,
                         [](double s, const SequenceItem& i) { return s < i.start; });
    sequence->cold->items.insert(at, item);
    sequence->duration = std::max(sequence->duration, item.start);
    sequence->lastInsertStart = atTime;
}

void SequenceAppendCallback(TweenId id, TweenCallback callback) {
    const TweenSlot* slot = Lookup(id);
    if (!slot) return;
    SequenceInsertCallback(id, static_cast<float>(slot->duration), std::move(callback),
                           "Sequence::AppendCallback");
}

}  // namespace detail

int KillTweensOf(const TweenTarget& target, bool complete) {
    TweenSystem* system = SystemOrNull();
    return system && target.IsSet() ? system->KillTweensOf(target, complete) : 0;
}

int ActiveTweenCount() noexcept {
    TweenSystem* system = SystemOrNull();
    return system ? system->ActiveCount() : 0;
}

}  // namespace engine
