/*
 * Runs the tweens of one world. Creation takes a slot from a chunked pool and queues it in
 * _pending; Step moves it to _active, advances its clock and renders it, by a short path for plain
 * running tweens or through Advance, Goto and Render for starts, cycles, ends and sequences. A
 * sequence advances its children itself through RenderTimeline and RenderSegment. User callbacks
 * may kill the tween being rendered, so the code compares the slot's serial after calling them and
 * stops when it has changed. Retired slots stay in place until Reclaim empties them and returns
 * them to the free list.
 */
#include "engine/tween/internal/TweenSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine::tween_detail {
namespace {

std::uint32_t g_nextSerial = 1;

// Serial 0 means no tween: unset handles carry it and Retire writes it into the slot. When
// 4294967295 has been handed out the counter wraps to 0 and is moved on to 1.
std::uint32_t NextSerial() noexcept {
    const std::uint32_t serial = g_nextSerial++;
    if (g_nextSerial == 0) g_nextSerial = 1;
    return serial;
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
    // Written as a negation so that NaN also gives 0. An easing that overshoots past 1 or dips
    // below 0 rests at the start value for that time.
    if (!(e > 0) || e >= 1) return 0;
    const auto n = static_cast<float>(vibrations);
    const float x = e * n;
    const float swing = std::floor(x);
    // With 10 vibrations and elasticity 1, e = 0.05 is the middle of swing 0 and gives 1, and e =
    // 0.15 is the middle of swing 1 with amplitude 0.9 and gives -0.9.
    const float amplitude = (n - swing) / n;
    const float s = std::sin(3.14159265358979f * (x - swing)) * amplitude;
    return static_cast<int>(swing) % 2 == 1 ? -s * elasticity : s;
}

// The system found last and its world, which spare handle operations a lookup. The two are set and
// cleared together.
TweenSystem* g_cachedSystem = nullptr;
World* g_cachedWorld = nullptr;

}  // namespace

TweenSystem::TweenSystem(World& world) : _world(world) {
    world.AddFrameStep(FramePhase::Tweens, [this] { Step(); });
}

TweenSystem::~TweenSystem() {
    // Without this, a later world at the same address would match the cache and get a destroyed
    // system.
    if (g_cachedSystem == this) {
        g_cachedSystem = nullptr;
        g_cachedWorld = nullptr;
    }
}

TweenSlot& TweenSystem::Allocate() {
    // Retired slots are reused before the pool grows, when reclaiming is possible at this moment.
    if (_free.empty() && !_retired.empty() && CanReclaim()) Reclaim();
    if (_free.empty()) {
        AddChunk();
        ++_growths;
    }
    const std::uint32_t index = _free.back();
    _free.pop_back();
    // Counts the slot just taken, and also retired slots that have not been reclaimed yet.
    _peak = std::max(_peak, _chunks.size() * kChunkSize - _free.size());
    TweenSlot& slot = At(index);
    ResetSettings(slot);
    slot.serial = NextSerial();
    slot.state = SlotState::Active;
    // Queued apart from _active, so a callback that creates a tween during Step does not change
    // the list being walked.
    _pending.push_back(&slot);
    return slot;
}

// The short form of RenderValue for slots marked simple. It handles no cycles, rounding or exact
// end value, so callers must pass t below 1 and leave the last update to Advance.
inline void TweenSystem::RenderLerp(TweenSlot& slot, float t) {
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

void TweenSystem::Step() {
    if (!_pending.empty()) {
        _active.insert(_active.end(), _pending.begin(), _pending.end());
        _pending.clear();
    }
    const double scaledDelta = _world.time().deltaTime;
    const double unscaledDelta = _world.time().unscaledDeltaTime;
    _stepping = true;
    // Targets are checked only while some object has been destroyed since they last were.
    const std::uint64_t destroyedAtStart = detail::g_destroyedObjects;
    bool checkTargets = destroyedAtStart != _checkedDestroyed;
    const std::size_t count = _active.size();  // tweens made from here on wait for the next step
    for (std::size_t i = 0; i < count; ++i) {
        TweenSlot& slot = *_active[i];
        // Slots with a parent are advanced by their sequence in RenderSegment; stepping them here
        // too would move them twice per frame.
        if (slot.state != SlotState::Active || slot.parent != kNone || slot.paused) continue;
        checkTargets = checkTargets || detail::g_destroyedObjects != destroyedAtStart;
        if (checkTargets && !slot.target.IsAlive()) {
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
                    // Rendering marks the slot busy, so a Complete() called from the setter or
                    // OnUpdate waits until this update is over.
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
    // A destruction during the step leaves the tweens before it to be checked next time.
    if (detail::g_destroyedObjects == destroyedAtStart) _checkedDestroyed = destroyedAtStart;
    // Done after the walk, because the loop above still reads retired slots through _active.
    Reclaim();
}

void TweenSystem::TargetSet(const TweenTarget& target) noexcept {
    // A target that is already dead adds nothing to the destruction count, so Step would see no
    // change and skip its check. Setting the mark one off makes the next step look.
    if (!target.IsAlive()) _checkedDestroyed = detail::g_destroyedObjects - 1;
}

bool TweenSystem::Advance(TweenSlot& slot, double clock) {
    slot.clock = clock;
    slot.stepped = true;
    const double afterDelay = clock - slot.delay;
    // A child that has started can get a negative time when its sequence runs backwards; it goes
    // on and is clamped to 0, which writes its start value.
    if (afterDelay < 0 && !slot.started) return true;
    if (!slot.started && !Startup(slot)) return false;
    const double total = Total(slot);
    return Goto(slot, std::clamp(afterDelay, 0.0, total), total);
}

bool TweenSystem::Startup(TweenSlot& slot) {
    slot.started = true;
    const std::uint32_t serial = slot.serial;
    // OnStart runs before the getter, so a value it changes is the one the tween starts from.
    if (!Invoke(slot, TweenCallbackKind::Start)) return false;
    if (slot.isSequence) return true;
    if (!slot.startPreset) slot.start = CallGetter(slot);
    // The getter is user code as well and may have killed this tween.
    if (slot.serial != serial) return false;
    if (slot.mode == TweenMode::Punch) {
        // For a punch, `end` holds the swing vector. It is kept as the offset that RenderValue
        // scales by the wave.
        slot.change = slot.end;
        return true;
    }
    if (slot.type == TweenValueType::Rotation) {
        if (slot.relative) slot.end = FromQuat(ToQuat(slot.start) * ToQuat(slot.end));
        return true;
    }
    // Turns the offset into an absolute end, which must happen once per tween: start 3 with offset
    // 2 gives end 5 and change 2.
    if (slot.relative) {
        slot.end.i += slot.start.i;
        for (int k = 0; k < 4; ++k) slot.end.f[k] += slot.start.f[k];
    }
    for (int k = 0; k < 4; ++k) slot.change.f[k] = slot.end.f[k] - slot.start.f[k];
    RefreshFastPath(slot);
    return true;
}

void TweenSystem::RefreshFastPath(TweenSlot& slot) noexcept {
    // Each condition rules out something RenderLerp leaves out: timelines, punches, integer
    // rounding, slerp, snapping, cycles and zero durations. A change to one of these settings on a
    // started tween needs this to run again. Ease and time scale are read at each step and so are
    // not part of it.
    slot.simple = slot.started && !slot.isSequence && slot.parent == kNone &&
                  slot.mode == TweenMode::Lerp && slot.type != TweenValueType::Int &&
                  slot.type != TweenValueType::Rotation && !slot.snapping && slot.loops == 1 &&
                  slot.duration > 0;
    slot.inverseDuration = slot.simple ? 1 / slot.duration : 0;
}

bool TweenSystem::Goto(TweenSlot& slot, double position, double total) {
    return Rendering(slot, [&] { return Render(slot, position, total); });
}

template <class F>
bool TweenSystem::Rendering(TweenSlot& slot, F&& render) {
    const std::uint32_t serial = slot.serial;
    bool alive;
    {
        // Cleared by the guard below even when the render throws. The inner scope ends before the
        // deferred Complete, which would otherwise find the flag still set and postpone itself
        // again.
        slot.rendering = true;
        struct Done {
            TweenSlot& slot;
            ~Done() { slot.rendering = false; }
        } done{slot};
        alive = render();
    }
    // The serial shows that the slot still holds the same tween; one killed during the render has
    // nothing left to complete.
    if (slot.serial == serial && slot.completeRequested) {
        slot.completeRequested = false;
        Complete(slot);
        return false;
    }
    return alive;
}

bool TweenSystem::Render(TweenSlot& slot, double position, double total) {
    const std::uint32_t serial = slot.serial;
    const double previous = slot.position;
    if (slot.isSequence) {
        RenderTimeline(slot, previous, position);
    } else {
        RenderValue(slot, position);
    }
    if (slot.serial != serial) return false;
    // Stored before the callbacks run, while `previous` keeps the old position for counting cycles
    // and detecting the end.
    slot.position = position;
    if (!Invoke(slot, TweenCallbackKind::Update)) return false;
    for (int n = CyclesEnded(slot, previous, position, total); n > 0; --n) {
        if (!Invoke(slot, TweenCallbackKind::StepComplete)) return false;
    }
    // Fires on crossing the end, not on resting there, so a child that is advanced again at its
    // end does not complete twice. A total of 0 works because the position starts at -1.
    if (position >= total && previous < total) {
        if (!Invoke(slot, TweenCallbackKind::Complete)) return false;
        // A child stays in its slot after its end, since its sequence may loop or run backwards
        // over it; it is retired together with the sequence.
        if (slot.parent == kNone) {
            Retire(slot, true);
            return false;
        }
    }
    return true;
}

void TweenSystem::RenderValue(TweenSlot& slot, double position) {
    // Stays 1 for a zero duration, which jumps straight to the end value.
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
        // With d = 2 and Yoyo, position 2.5 lies in cycle 1 at local 0.5, so t = 0.25 becomes
        // 0.75. After two full loops t = 1 becomes 0 and the tween ends at its start value.
        if (slot.loopType == LoopType::Yoyo && cycle % 2 == 1) t = 1 - t;
    }
    const float e = EaseValue(slot.ease, t);
    TweenValue value = slot.start;
    if (slot.mode == TweenMode::Punch) {
        const float wave = PunchWave(e, slot.vibrations, slot.elasticity);
        // A wave of 0 leaves `value` as the untouched start, so a punch ends exactly where it
        // began.
        if (wave != 0) {
            const Vec3 offset = Vec3(slot.change.f[0], slot.change.f[1], slot.change.f[2]) * wave;
            if (slot.type == TweenValueType::Rotation) {
                value = FromQuat(ToQuat(slot.start) * QuatFromEulerDegrees(offset));
            } else {
                for (int k = 0; k < 3; ++k) value.f[k] += offset[k];
            }
        }
    } else if (slot.type == TweenValueType::Int) {
        // The difference is taken in double because end minus start can exceed the int range, and
        // an overshooting ease can too, hence the clamp. From 0 to 3 at e = 0.5, 1.5 is written as
        // 2.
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
        // Applies to the end value too: 2.4 is written as 2. Integers live in `i` and are not
        // touched.
        for (int k = 0; k < 4; ++k) value.f[k] = std::round(value.f[k]);
    }
    CallSetter(slot, value);
}

void TweenSystem::RenderTimeline(TweenSlot& sequence, double previous, double position) {
    const double d = sequence.duration;
    if (d <= 0) {
        // A sequence without length plays its items at time 0 once, on its first render.
        if (previous < 0) RenderSegment(sequence, -1, 0);
        return;
    }
    const std::uint32_t serial = sequence.serial;
    const std::int32_t loops = EffectiveLoops(sequence);
    const bool forward = position >= previous;
    const std::int64_t first = previous < 0 ? 0 : CycleAt(previous, d, loops);
    const std::int64_t last = CycleAt(position, d, loops);
    // Plays the covered part of each cycle in turn, so a long frame skips no item. With d = 2 and
    // Restart, going from 1.5 to 4.5 plays 1.5 to 2, then rewinds and plays 0 to 2, then rewinds
    // and plays 0 to 0.5.
    for (std::int64_t c = first;; c += forward ? 1 : -1) {
        const bool backwards = sequence.loopType == LoopType::Yoyo && c % 2 == 1;
        double from =
            c == first ? (previous < 0 ? -1 : LocalAt(sequence, previous, c)) : (forward ? 0 : d);
        const double to = c == last ? LocalAt(sequence, position, c) : (forward ? d : 0);
        if (c != first && forward && sequence.loopType == LoopType::Restart) {
            Rewind(sequence);
            if (sequence.serial != serial) return;
            // Starting below 0 lets items at time 0 run again in the new cycle.
            from = -1;
        }
        RenderSegment(sequence, TimelineAt(sequence, from, backwards),
                      TimelineAt(sequence, to, backwards));
        if (sequence.serial != serial || c == last) return;
    }
}

double TweenSystem::TimelineAt(const TweenSlot& sequence, double local, bool backwards) {
    if (local < 0) return local;  // before the start: lets items at 0 run
    const double d = sequence.duration;
    // Mirrored first and eased second: with d = 4, local time 1 on the way back is timeline time 3
    // before the ease.
    double t = backwards ? d - local : local;
    if (sequence.ease != Ease::Linear) t = d * EaseValue(sequence.ease, static_cast<float>(t / d));
    return t;
}

double TweenSystem::LocalAt(const TweenSlot& sequence, double position, std::int64_t cycle) {
    const double d = sequence.duration;
    const std::int32_t loops = EffectiveLoops(sequence);
    // Returns the length itself at the very end, so rounding in the subtraction cannot leave the
    // last items short.
    if (loops > 0 && cycle == loops - 1 && position >= Total(sequence)) return d;
    return std::clamp(position - static_cast<double>(cycle) * d, 0.0, d);
}

std::int64_t TweenSystem::CycleAt(double position, double d, std::int32_t loops) {
    if (loops > 0 && position >= d * loops) return loops - 1;
    // A boundary belongs to the cycle that ends there: with d = 2, position 2 is still cycle 0 and
    // 2.1 is cycle 1. This lets a cycle be drawn at its end before the next begins.
    return position > 0 ? static_cast<std::int64_t>(std::ceil(position / d)) - 1 : 0;
}

void TweenSystem::RenderSegment(TweenSlot& sequence, double a, double b) {
    const std::uint32_t serial = sequence.serial;
    const bool forward = b >= a;
    const std::size_t count = sequence.cold->items.size();
    for (std::size_t n = 0; n < count; ++n) {
        // Running backwards visits the items last to first, so where two of them write the same
        // value the earlier item has the final say.
        const SequenceItem item = sequence.cold->items[forward ? n : count - 1 - n];
        if (item.child == kNone) {
            // The segment leaves out the side it comes from. A callback at 1 runs in the segment 0
            // to 1 and not again in 1 to 2, and on the way back it runs in 2 to 1 but not in 1 to
            // 0.
            const bool crossed =
                forward ? (a < item.start && item.start <= b) : (b <= item.start && item.start < a);
            if (crossed) {
                // Not guarded here, so an error thrown by a timed callback leaves the whole
                // sequence's render, unlike an error in a child.
                InvokeUser(sequence.cold->timedCallbacks[item.callback]);
                if (sequence.serial != serial) return;
            }
            continue;
        }
        // Forwards, an item that ended at or before `a` was already brought to its end by an
        // earlier segment.
        if (forward ? (item.start > b || (item.end <= a && a >= 0))
                    : (item.start > a || item.end < b)) {
            continue;
        }
        TweenSlot& child = At(item.child);
        if (child.failed) continue;
        if (!child.target.IsAlive()) {
            // Takes this child out for the rest of the sequence's life; the other items go on.
            child.failed = true;
            continue;
        }
        // Past its end counts as its end exactly, whatever the rounding of the sums.
        if (!GuardedCall([&child] { return Where(child); },
                         [&] { Advance(child, b >= item.end ? kForever : b - item.start); })) {
            child.failed = true;
        }
        if (sequence.serial != serial) return;
    }
}

void TweenSystem::Rewind(TweenSlot& sequence) {
    const std::uint32_t serial = sequence.serial;
    // Last to first, so that chained tweens of one value undo in order: after 0 to 1 and 1 to 3,
    // it writes 1 and then 0. Values are written without update callbacks.
    for (std::size_t n = sequence.cold->items.size(); n-- > 0;) {
        const SequenceItem item = sequence.cold->items[n];
        if (item.child == kNone) continue;
        TweenSlot& child = At(item.child);
        if (child.failed || !child.started) continue;
        const bool rewound = GuardedCall([&child] { return Where(child); },
                                         [&] {
                                             if (child.isSequence) {
                                                 Rewind(child);
                                             } else {
                                                 RenderValue(child, 0);
                                             }
                                         });
        if (!rewound) child.failed = true;
        if (sequence.serial != serial) return;
        // Counts as not yet rendered, so the child's step and completion callbacks can fire again
        // in the next cycle. `started` stays set, so OnStart and the reading of start values are
        // not repeated.
        child.position = -1;
        child.clock = 0;
    }
}

void TweenSystem::Complete(TweenSlot& slot) {
    if (slot.rendering) {
        slot.completeRequested = true;  // once the render that runs this callback is done
        return;
    }
    const std::uint32_t serial = slot.serial;
    if (!slot.started) {
        // Skips what is left of the delay.
        slot.clock = std::max(slot.clock, slot.delay);
        if (!Startup(slot)) return;
    }
    const double total = Total(slot);
    if (std::isfinite(total)) {
        Goto(slot, total, total);  // runs OnComplete and retires it
        // Reached when the tween already stood at its end, where Render sees no crossing and does
        // not retire it.
        if (slot.serial == serial) Retire(slot, true);
        return;
    }
    const double d = slot.duration;
    // With endless loops the target is the end of the current cycle: d = 2 at position 3 is cycle
    // 1, which ends at 4. Render cannot reach an infinite total, so OnComplete and the retirement
    // follow by hand.
    const double cycleEnd =
        static_cast<double>(CycleAt(std::max(slot.position, 0.0), d, -1) + 1) * d;
    if (!Goto(slot, cycleEnd, total)) return;
    if (!Invoke(slot, TweenCallbackKind::Complete)) return;
    Retire(slot, true);
}

void TweenSystem::Retire(TweenSlot& slot, bool fireKill) {
    if (slot.state != SlotState::Active) return;
    // State and serial change before OnKill runs, so killing the tween again from there does
    // nothing and callers up the stack see that it is gone. The callables are not reset here
    // because one of them may be running.
    slot.state = SlotState::Retired;
    slot.serial = 0;
    _retired.push_back(slot.index);
    if (slot.isSequence) {
        for (const SequenceItem& item : slot.cold->items) {
            // Children go before the sequence's own OnKill; a failed child goes without its
            // callback.
            if (item.child != kNone) Retire(At(item.child), fireKill && !At(item.child).failed);
        }
    }
    if (fireKill && (slot.callbackMask & Bit(TweenCallbackKind::Kill))) {
        GuardedCall(
            [&slot] { return Where(slot); },
            [&] { InvokeUser(slot.cold->callbacks[static_cast<int>(TweenCallbackKind::Kill)]); });
    }
}

int TweenSystem::KillTweensOf(const TweenTarget& target, bool complete) {
    int killed = 0;
    for (std::vector<TweenSlot*>* list : {&_active, &_pending}) {
        // Fixed up front and walked by index: a callback may add tweens to _pending and move its
        // storage, and those new tweens are not visited.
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

int TweenSystem::ActiveCount() const noexcept {
    int count = 0;
    for (const std::vector<TweenSlot*>* list : {&_active, &_pending}) {
        for (const TweenSlot* slot : *list) {
            // Retired slots and tweens taken over by a sequence can stay in these lists until the
            // next Reclaim.
            if (slot->state == SlotState::Active && slot->parent == kNone) ++count;
        }
    }
    return count;
}

bool TweenSystem::Invoke(TweenSlot& slot, TweenCallbackKind kind) {
    const std::uint8_t bit = Bit(kind);
    // A callback that triggers its own kind again is not entered a second time while it runs.
    if ((slot.callbackMask & bit) && !(slot.runningCallbacks & bit)) {
        const std::uint32_t serial = slot.serial;
        slot.runningCallbacks |= bit;
        struct Done {
            TweenSlot& slot;
            std::uint8_t bit;
            ~Done() { slot.runningCallbacks &= static_cast<std::uint8_t>(~bit); }
        } done{slot, bit};
        InvokeUser(slot.cold->callbacks[static_cast<int>(kind)]);
        // False when the callback ended its own tween; callers must then stop using the slot.
        return slot.serial == serial;
    }
    return slot.state == SlotState::Active;
}

template <class F>
void TweenSystem::InvokeUser(F& callable) {
    // Counts user code on the stack. The guard lowers the count when the callable throws as well.
    ++_callbackDepth;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{_callbackDepth};
    callable();
}

TweenValue TweenSystem::CallGetter(TweenSlot& slot) {
    ++_callbackDepth;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{_callbackDepth};
    return slot.cold->getter();
}

void TweenSystem::CallSetter(TweenSlot& slot, const TweenValue& value) {
    ++_callbackDepth;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{_callbackDepth};
    slot.setter(value);
}

int TweenSystem::CyclesEnded(const TweenSlot& slot, double previous, double position,
                             double total) noexcept {
    if (position < previous) return 0;
    if (slot.duration <= 0 || EffectiveLoops(slot) == 1)
        return position >= total && previous < total ? 1 : 0;
    const auto completed = [&](double p) -> double {
        if (p < 0) return 0;
        if (p >= total) return EffectiveLoops(slot);
        // Counts a cycle as soon as its end is reached: with d = 2, going from 1.5 to 4.5 gives 2
        // - 0 = 2.
        return std::floor(p / slot.duration);
    };
    // The cap keeps the conversion to int in range for huge jumps.
    return static_cast<int>(std::min(completed(position) - completed(previous), 1e6));
}

const Component* TweenSystem::Where(const TweenSlot& slot) noexcept {
    // Gives nullptr when the target is gone, is not an engine object or is not a component.
    return dynamic_cast<const Component*>(slot.target.object());
}

bool TweenSystem::IsPlaying(const TweenSlot& slot) noexcept {
    // The outermost sequence decides; a pause flag on a child or an inner sequence is not
    // consulted.
    const TweenSlot* top = &slot;
    while (top->parent != kNone) top = &At(top->parent);
    return !top->paused;
}

void TweenSystem::ResetSettings(TweenSlot& slot) {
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
    // Below 0 means nothing has been rendered yet, which separates a fresh tween from one standing
    // at 0.
    slot.position = -1;
    slot.target = {};
    slot.direct = nullptr;
    slot.channel = detail::TransformChannel::None;
    slot.start = slot.end = slot.change = {};
    slot.lastInsertStart = 0;
}

// Rounds up to whole chunks and leaves _growths alone, since that counts growth on demand.
void TweenSystem::Reserve(std::size_t tweens) {
    while (_chunks.size() * kChunkSize < tweens) AddChunk();
    _active.reserve(tweens);
    _pending.reserve(tweens);
    _retired.reserve(tweens);
}

PoolUse TweenSystem::use() const noexcept {
    return {_chunks.size() * kChunkSize, _peak, _growths};
}

void TweenSystem::AddChunk() {
    const auto base = static_cast<std::uint32_t>(_chunks.size() * kChunkSize);
    _chunks.push_back(std::make_unique<TweenSlot[]>(kChunkSize));
    _coldChunks.push_back(std::make_unique<TweenSlotCold[]>(kChunkSize));
    _free.reserve(_chunks.size() * kChunkSize);  // room for every slot: reclaiming never grows it
    // Pushed from high to low, so Allocate, which takes from the back, hands out the lowest index
    // first.
    for (std::uint32_t i = kChunkSize; i-- > 0;) {
        TweenSlot& slot = At(base + i);
        slot.index = base + i;
        slot.cold = &_coldChunks.back()[i];
        _free.push_back(base + i);
    }
}

void TweenSystem::Reclaim() {
    if (_retired.empty()) return;
    const auto gone = [](const TweenSlot* slot) {
        return slot->state != SlotState::Active || slot->parent != kNone;
    };
    // The lists are cleaned before the slots become free; a slot reused while still listed would
    // be stepped twice. Tweens that now have a parent drop out here as well.
    std::erase_if(_active, gone);
    std::erase_if(_pending, gone);
    for (std::uint32_t index : _retired) {
        TweenSlot& slot = At(index);
        // Destroys what the callables captured, such as a shared pointer held by a tween. The item
        // lists are cleared but keep their capacity for the next sequence in this slot.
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

TweenSystem* SystemOrNull() noexcept {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    if (world == g_cachedWorld && g_cachedSystem) return g_cachedSystem;
    TweenSystem* system = world->FindSystem<TweenSystem>();
    // A missing system is not cached, so one created later is found.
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

TweenSlot* Lookup(TweenId id) noexcept {
    TweenSystem* system = SystemOrNull();
    // A null result, for want of a world, a system or the tween itself, is what lets handle
    // operations do nothing.
    return system ? system->Find(id) : nullptr;
}

}  // namespace engine::tween_detail
