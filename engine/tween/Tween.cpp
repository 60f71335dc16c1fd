// The operations behind tween and sequence handles: each finds its tween in the current world's
// tween system and does nothing when it is gone.
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/tween/internal/TweenSystem.h"

namespace engine {
namespace {

using detail::TweenCallbackKind;
using detail::TweenId;
using tween_detail::Bit;
using tween_detail::kNone;
using tween_detail::Lookup;
using tween_detail::SequenceItem;
using tween_detail::SystemForCreate;
using tween_detail::SystemOrNull;
using tween_detail::TweenMode;
using tween_detail::TweenSlot;
using tween_detail::TweenSystem;

// Names the types for the error message of TweenFrom.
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

// Rejects NaN and infinity as well as negative numbers; zero passes.
void CheckSeconds(float seconds, const char* where, const char* what) {
    if (!std::isfinite(seconds) || seconds < 0) {
        throw InvalidArgumentError(
            Str(where, ": ", what, " must be a finite number of seconds >= 0, got ", seconds));
    }
}

// The tween behind `id` when its timing may still change: InvalidOperationError inside a
// sequence.
TweenSlot* LookupForTiming(TweenId id, const char* where) {
    // Null for a tween that is gone, which callers treat as nothing to do; only a live tween
    // inside a sequence throws.
    TweenSlot* slot = Lookup(id);
    if (slot && slot->parent != kNone) {
        throw InvalidOperationError(
            Str(where, ": the tween belongs to a sequence; set its timing before adding it"));
    }
    return slot;
}

// The sequence behind the id while its contents may still change. Once it has been stepped,
// editing it throws; a sequence that is gone gives null.
TweenSlot* LookupSequence(TweenId id, const char* where) {
    TweenSlot* slot = Lookup(id);
    if (!slot) return nullptr;
    if (slot->stepped)
        throw InvalidOperationError(Str(where, ": the sequence has already started"));
    return slot;
}

}  // namespace

namespace detail {

// Allowed at any time, also inside a sequence, as the ease does not change how long the tween
// takes.
void TweenSetEase(TweenId id, Ease ease) {
    if (TweenSlot* slot = Lookup(id)) slot->ease = ease;
}

void TweenSetDelay(TweenId id, float seconds) {
    CheckSeconds(seconds, "Tween::SetDelay", "the delay");
    // Once the tween has started, a new delay is ignored without an error.
    if (TweenSlot* slot = LookupForTiming(id, "Tween::SetDelay"); slot && !slot->started) {
        slot->delay = seconds;
    }
}

void TweenSetLoops(TweenId id, int loops, LoopType type) {
    // The arguments are checked before the lookup, so a bad count throws even when the tween is
    // gone.
    if (loops == 0 || loops < -1) {
        throw InvalidArgumentError(
            Str("Tween::SetLoops: loops must be -1 (forever) or at least 1, got ", loops));
    }
    if (TweenSlot* slot = LookupForTiming(id, "Tween::SetLoops")) {
        slot->loops = loops;
        slot->loopType = type;
        // Must follow the change, since it works from the slot's settings; TweenSetSnapping does
        // the same.
        TweenSystem::RefreshFastPath(*slot);
    }
}

void TweenSetTarget(TweenId id, const TweenTarget& target) {
    if (TweenSlot* slot = Lookup(id)) {
        // The system is used without a null check here and in similar places, relying on Lookup
        // having just found the slot in it.
        SystemOrNull()->TargetSet(target);
        slot->target = target;
        slot->direct = nullptr;  // the target no longer guards it
    }
}

// Sets the transform both as the target and as the direct pointer. The two belong together: the
// target guards the pointer, so TweenSetTarget clears the pointer when it puts another target in
// place.
void TweenBindTransform(TweenId id, Transform& transform, TransformChannel channel) {
    if (TweenSlot* slot = Lookup(id)) {
        slot->target = TweenTarget(transform);
        SystemOrNull()->TargetSet(slot->target);
        slot->direct = &transform;
        slot->channel = channel;
    }
}

void TweenSetUnscaled(TweenId id, bool unscaled) {
    if (TweenSlot* slot = Lookup(id)) slot->unscaled = unscaled;
}

void TweenSetRelative(TweenId id, bool relative) {
    // Has no effect after the start, like the delay.
    if (TweenSlot* slot = Lookup(id); slot && !slot->started) slot->relative = relative;
}

void TweenSetSnapping(TweenId id, bool snapping) {
    if (TweenSlot* slot = Lookup(id)) {
        slot->snapping = snapping;
        TweenSystem::RefreshFastPath(*slot);
    }
}

// Stores a callback, or removes it when given an empty one, and keeps the kind's bit in
// callbackMask in step with what is stored.
void TweenSetCallback(TweenId id, TweenCallbackKind kind, TweenCallback callback) {
    TweenSlot* slot = Lookup(id);
    if (!slot) return;
    const std::uint8_t bit = Bit(kind);
    // Assigning over a callable destroys the old one, which must not happen while its code is
    // still running. Other kinds may be replaced meanwhile.
    if (slot->runningCallbacks & bit) {
        throw InvalidOperationError("Tween: a callback cannot replace itself while it runs");
    }
    // Read before the move below, which leaves the parameter empty.
    const bool set = static_cast<bool>(callback);
    slot->cold->callbacks[static_cast<int>(kind)] = std::move(callback);
    slot->callbackMask =
        static_cast<std::uint8_t>(set ? slot->callbackMask | bit : slot->callbackMask & ~bit);
}

// Gives the tween a start value and applies it at once through the setter, without waiting for the
// first step. Sequences have no value of their own and are skipped.
void TweenFrom(TweenId id, TweenValueType type, const TweenValue& value) {
    TweenSlot* slot = Lookup(id);
    if (!slot || slot->isSequence) return;
    // Comes before the test for a started tween, so a wrong type is reported even when the call
    // would have no effect.
    if (slot->type != type) {
        throw InvalidArgumentError(Str("Tween::From: the tween animates a ", TypeName(slot->type),
                                       ", not a ", TypeName(type)));
    }
    if (slot->started) return;
    slot->start = value;
    slot->startPreset = true;
    // The setter runs last, when the slot already holds the new start value.
    SystemOrNull()->CallSetter(*slot, value);
}

// Ends a tween, first bringing it to completion if asked. A tween inside a sequence is left alone,
// as it can only be ended through the outermost sequence; TweenComplete follows the same rule.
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
    // Pausing and resuming likewise apply only to tweens outside a sequence.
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

// The length without delay or loops, which are kept in fields of their own. For a sequence it is
// the length its inserts and intervals have built up.
float TweenDuration(TweenId id) noexcept {
    const TweenSlot* slot = Lookup(id);
    return slot ? static_cast<float>(slot->duration) : 0.f;
}

float TweenElapsed(TweenId id) noexcept {
    const TweenSlot* slot = Lookup(id);
    // A position below zero is reported as 0.
    return slot ? static_cast<float>(std::max(0.0, slot->position)) : 0.f;
}

// Checks the duration before allocating, so a bad one leaves no half-made tween behind. A duration
// of zero is accepted.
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

// Builds an ordinary tween whose end value carries the punch vector, then switches its mode. The
// count of vibrations is checked first, again so that a failure allocates nothing.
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
    // NaN is handled apart because clamp would pass it through; an elasticity of 1.5 becomes 1 and
    // -2 becomes 0.
    slot.elasticity = std::isnan(elasticity) ? 1.f : std::clamp(elasticity, 0.f, 1.f);
    return id;
}

TweenId SequenceCreate() {
    TweenSystem& system = SystemForCreate();
    TweenSlot& slot = system.Allocate();
    slot.isSequence = true;
    // Replaces the default ease, so the sequence's time runs evenly unless SetEase is called on
    // it.
    slot.ease = Ease::Linear;
    return system.IdOf(slot);
}

// Makes a tween the child of a sequence and files it by start time. Every rule is checked before
// the first change to either slot. If one of the two is gone, nothing happens and the other stays
// as it was.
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
    // Climbs from the sequence through its parents. Meeting the tween on the way means it already
    // holds this sequence, and adding it would close a loop: with A holding B, inserting A into B
    // is refused here.
    for (std::uint32_t p = sequence->parent; p != kNone; p = system.At(p).parent) {
        if (p == tween->index)
            throw InvalidOperationError(Str(where, ": a sequence cannot contain itself"));
    }
    tween->parent = sequence->index;
    const double start = atTime;
    SequenceItem item;
    item.start = start;
    // The length is read once, here, which is why LookupForTiming refuses changes of delay and
    // loops from now on.
    item.end = start + TweenSystem::LengthInSequence(*tween);
    item.child = tween->index;
    // Keeps items sorted by start. upper_bound places equal starts after those already there, so
    // with starts 0, 1, 1, 2 a new 1 goes just before the 2.
    auto at = std::upper_bound(sequence->cold->items.begin(), sequence->cold->items.end(), start,
                               [](double s, const SequenceItem& i) { return s < i.start; });
    sequence->cold->items.insert(at, item);
    // Grows only when needed: in a sequence of 3 seconds, an item from 0.5 to 1.5 changes nothing,
    // and one from 2.5 to 3.5 makes it 3.5.
    sequence->duration = std::max(sequence->duration, item.end);
    sequence->lastInsertStart = start;
}

void SequenceAppend(TweenId sequence, TweenId tween) {
    const TweenSlot* slot = Lookup(sequence);
    if (!slot) return;
    // The current duration is the end of everything so far, including trailing intervals, so the
    // tween starts after all of it. SequenceInsert does the checks.
    SequenceInsert(sequence, static_cast<float>(slot->duration), tween, "Sequence::Append");
}

// Starts the tween together with the item inserted last. After appending tweens of 2 and 1
// seconds, a joined one starts at 2, and so does a further one joined after it.
void SequenceJoin(TweenId sequence, TweenId tween) {
    const TweenSlot* slot = Lookup(sequence);
    if (!slot) return;
    SequenceInsert(sequence, static_cast<float>(slot->lastInsertStart), tween, "Sequence::Join");
}

void SequenceAppendInterval(TweenId id, float seconds) {
    CheckSeconds(seconds, "Sequence::AppendInterval", "the interval");
    // Adds no item: only the duration grows, so the next append starts after the gap, while a join
    // still goes by the last insert.
    if (TweenSlot* sequence = LookupSequence(id, "Sequence::AppendInterval"))
        sequence->duration += seconds;
}

void SequencePrependInterval(TweenId id, float seconds) {
    CheckSeconds(seconds, "Sequence::PrependInterval", "the interval");
    TweenSlot* sequence = LookupSequence(id, "Sequence::PrependInterval");
    if (!sequence) return;
    // All items move by the same amount, so their order holds without sorting. The last insert's
    // start moves along, so that a later join still meets the same item.
    for (SequenceItem& item : sequence->cold->items) {
        item.start += seconds;
        item.end += seconds;
    }
    sequence->duration += seconds;
    sequence->lastInsertStart += seconds;
}

// Files a callback as an item of zero length. An empty callback is ignored and does not lengthen
// the sequence.
void SequenceInsertCallback(TweenId id, float atTime, TweenCallback callback, const char* where) {
    CheckSeconds(atTime, where, "the time");
    TweenSlot* sequence = LookupSequence(id, where);
    if (!sequence || !callback) return;
    SequenceItem item;
    item.start = item.end = atTime;
    // The item refers to its callback by index, taken before the push so that it names the new
    // entry. Entries are only ever added at the end here, so earlier indices stay valid.
    item.callback = static_cast<std::uint32_t>(sequence->cold->timedCallbacks.size());
    sequence->cold->timedCallbacks.push_back(std::move(callback));
    auto at =
        std::upper_bound(sequence->cold->items.begin(), sequence->cold->items.end(), item.start,
                         [](double s, const SequenceItem& i) { return s < i.start; });
    sequence->cold->items.insert(at, item);
    sequence->duration = std::max(sequence->duration, item.start);
    // A callback counts as an insert too: a tween joined next starts at the callback's time.
    sequence->lastInsertStart = atTime;
}

void SequenceAppendCallback(TweenId id, TweenCallback callback) {
    const TweenSlot* slot = Lookup(id);
    if (!slot) return;
    // Callbacks appended one after another share the same time and keep the order of the calls, as
    // equal starts are filed behind each other.
    SequenceInsertCallback(id, static_cast<float>(slot->duration), std::move(callback),
                           "Sequence::AppendCallback");
}

}  // namespace detail

// Returns 0 when there is no system or the target is not set, so an unset target never matches
// tweens that have none.
int KillTweensOf(const TweenTarget& target, bool complete) {
    TweenSystem* system = SystemOrNull();
    return system && target.IsSet() ? system->KillTweensOf(target, complete) : 0;
}

int ActiveTweenCount() noexcept {
    TweenSystem* system = SystemOrNull();
    return system ? system->ActiveCount() : 0;
}

// Works on the world passed in, not on the current one as the handle operations do.
void ReserveTweens(World& world, int tweens) {
    // A negative count would turn into a huge one in the cast to size_t below.
    if (tweens < 0) {
        throw InvalidArgumentError(
            Str("ReserveTweens: the number of tweens must be >= 0, got ", tweens));
    }
    world.System<TweenSystem>().Reserve(static_cast<std::size_t>(tweens));
}

PoolUse TweenUse(World& world) {
    return world.System<TweenSystem>().use();
}

}  // namespace engine
