#pragma once
// Tweens: values animated from where they are to an end value over a duration, and sequences of
// them, stepped once per frame after timed routines (FramePhase::Tweens).
//
//   Tween t = To([&] { return _alpha; }, [&](float a) { _alpha = a; }, 1.f, 0.5f)
//                 .SetEase(Ease::OutBounce).OnComplete([this] { Done(); });
//   Sequence s = NewSequence().Append(DOMove(t, {0, 1, 0}, 1)).AppendInterval(0.5f);
//
// A tween or a sequence starts by itself at the next update of the tweens: its first update
// advances it by that frame's delta. Start values are read when it starts (after its delay);
// its end value is written exactly on its last update. Handles are small generation-checked ids:
// every operation on a killed or recycled tween is safe and does nothing. Tweens come from a
// pool that the game may size up front (ReserveTweens), that grows on demand past that and never
// shrinks: with a warm pool, starting a tween whose
// callbacks capture at most 48 bytes (112 for a setter) allocates nothing, and stepping never
// does. A sequence's item lists keep their capacity with its slot, so laying out a sequence
// allocates only while the slots it gets have not yet held that many items.
//
// Callbacks run on the main thread inside the tweens' update (or inside Complete/Kill). They may
// start, kill or complete tweens, their own included. An error thrown by a getter, setter or
// callback is logged and kills that tween only, without further callbacks; a tween whose target
// object has been destroyed is killed quietly, without callbacks.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/PoolUse.h"
#include "engine/tween/Ease.h"
#include "engine/tween/InplaceFunction.h"

namespace engine {

enum class LoopType : std::uint8_t {
    Restart,  // every cycle runs from the start value to the end value
    Yoyo,     // cycles alternate forwards and backwards
};

using TweenCallback = InplaceFunction<void(), 48>;

// --- Values ---

enum class TweenValueType : std::uint8_t {
    Float,
    Int,
    Vector2,
    Vector3,
    Vector4,
    Rotation,
    Colour
};

// A tweened value of any supported type: float components, or one integer.
struct TweenValue {
    float f[4]{0, 0, 0, 0};
    std::int32_t i = 0;
};

template <class T>
struct TweenValueTraits;  // float, int, Vec2, Vec3, Vec4, Quat, Color

template <>
struct TweenValueTraits<float> {
    static constexpr TweenValueType type = TweenValueType::Float;
    static TweenValue Pack(float v) { return {{v, 0, 0, 0}, 0}; }
    static float Unpack(const TweenValue& v) { return v.f[0]; }
};
template <>
struct TweenValueTraits<int> {
    static constexpr TweenValueType type = TweenValueType::Int;
    static TweenValue Pack(int v) { return {{0, 0, 0, 0}, v}; }
    static int Unpack(const TweenValue& v) { return v.i; }
};
template <>
struct TweenValueTraits<Vec2> {
    static constexpr TweenValueType type = TweenValueType::Vector2;
    static TweenValue Pack(Vec2 v) { return {{v.x, v.y, 0, 0}, 0}; }
    static Vec2 Unpack(const TweenValue& v) { return {v.f[0], v.f[1]}; }
};
template <>
struct TweenValueTraits<Vec3> {
    static constexpr TweenValueType type = TweenValueType::Vector3;
    static TweenValue Pack(Vec3 v) { return {{v.x, v.y, v.z, 0}, 0}; }
    static Vec3 Unpack(const TweenValue& v) { return {v.f[0], v.f[1], v.f[2]}; }
};
template <>
struct TweenValueTraits<Vec4> {
    static constexpr TweenValueType type = TweenValueType::Vector4;
    static TweenValue Pack(Vec4 v) { return {{v.x, v.y, v.z, v.w}, 0}; }
    static Vec4 Unpack(const TweenValue& v) { return {v.f[0], v.f[1], v.f[2], v.f[3]}; }
};
template <>
struct TweenValueTraits<Quat> {
    static constexpr TweenValueType type = TweenValueType::Rotation;
    static TweenValue Pack(Quat v) { return {{v.x, v.y, v.z, v.w}, 0}; }
    static Quat Unpack(const TweenValue& v) { return Quat(v.f[3], v.f[0], v.f[1], v.f[2]); }
};
template <>
struct TweenValueTraits<Color> {
    static constexpr TweenValueType type = TweenValueType::Colour;
    static TweenValue Pack(Color v) { return {{v.r, v.g, v.b, v.a}, 0}; }
    static Color Unpack(const TweenValue& v) { return {v.f[0], v.f[1], v.f[2], v.f[3]}; }
};

using TweenGetter = InplaceFunction<TweenValue(), 48>;
using TweenSetter = InplaceFunction<void(const TweenValue&), 112>;

// --- Targets ---

// What a tween belongs to, for KillTweensOf: an engine object (a transform, a component such as a
// UI graphic or a sprite renderer), or any other object by address (a material). A tween whose
// engine-object target is destroyed is killed quietly at its next update.
class TweenTarget {
public:
    TweenTarget() noexcept = default;
    TweenTarget(const EngineObject& object) noexcept { SetObject(&object); }
    template <class T>
    TweenTarget(const T* object) noexcept {
        if constexpr (std::is_base_of_v<EngineObject, T>) {
            SetObject(object);
        } else if constexpr (std::is_polymorphic_v<T>) {
            if (auto* engineObject = dynamic_cast<const EngineObject*>(object)) {
                SetObject(engineObject);
            } else {
                _key = dynamic_cast<const void*>(object);
            }
        } else {
            _key = object;
        }
    }
    template <class T>
    TweenTarget(const std::shared_ptr<T>& shared) noexcept : TweenTarget(shared.get()) {}

    [[nodiscard]] const void* key() const noexcept { return _key; }
    [[nodiscard]] bool IsSet() const noexcept { return _key != nullptr; }
    // False only for an engine object that has been destroyed.
    [[nodiscard]] bool IsAlive() const noexcept {
        return _slot == kNoSlot || detail::SlotAt(_slot).generation == _generation;
    }
    // The engine object, while alive; nullptr for other targets.
    [[nodiscard]] const EngineObject* object() const noexcept {
        return _slot != kNoSlot && IsAlive() ? static_cast<const EngineObject*>(_key) : nullptr;
    }
    friend bool operator==(const TweenTarget& a, const TweenTarget& b) noexcept {
        return a._key == b._key && a._slot == b._slot && a._generation == b._generation;
    }

private:
    static constexpr std::uint32_t kNoSlot = 0xffffffffu;
    void SetObject(const EngineObject* object) noexcept {
        if (!object) return;
        _key = object;
        _slot = object->slotIndex();
        _generation = object->slotGeneration();
    }
    const void* _key = nullptr;
    std::uint32_t _slot = kNoSlot;
    std::uint32_t _generation = 0;
};

// --- Handles ---

namespace detail {
struct TweenId {
    std::uint32_t slot = 0xffffffffu;
    std::uint32_t serial = 0;
};
enum class TweenCallbackKind : std::uint8_t { Start, Update, StepComplete, Complete, Kill };
// Transform properties that the step writes without going through the setter.
enum class TransformChannel : std::uint8_t { None, Position, LocalPosition, LocalScale };

// Operations behind the handles; each does nothing on a tween that is gone.
void TweenSetEase(TweenId id, Ease ease);
void TweenSetDelay(TweenId id, float seconds);
void TweenSetLoops(TweenId id, int loops, LoopType type);
void TweenSetTarget(TweenId id, const TweenTarget& target);
// Targets `transform` and lets plain steps write `channel` directly (until SetTarget changes it).
void TweenBindTransform(TweenId id, Transform& transform, TransformChannel channel);
void TweenSetUnscaled(TweenId id, bool unscaled);
void TweenSetRelative(TweenId id, bool relative);
void TweenSetSnapping(TweenId id, bool snapping);
void TweenSetCallback(TweenId id, TweenCallbackKind kind, TweenCallback callback);
void TweenFrom(TweenId id, TweenValueType type, const TweenValue& value);
void TweenKill(TweenId id, bool complete);
void TweenComplete(TweenId id);
void TweenPause(TweenId id);
void TweenPlay(TweenId id);
[[nodiscard]] bool TweenIsActive(TweenId id) noexcept;
[[nodiscard]] bool TweenIsPlaying(TweenId id) noexcept;
[[nodiscard]] float TweenDuration(TweenId id) noexcept;
[[nodiscard]] float TweenElapsed(TweenId id) noexcept;
[[nodiscard]] TweenId TweenCreate(TweenValueType type, TweenGetter getter, TweenSetter setter,
                                  const TweenValue& end, float duration, const char* where);
[[nodiscard]] TweenId TweenCreatePunch(TweenValueType type, TweenGetter getter, TweenSetter setter,
                                       Vec3 punch, float duration, int vibrations, float elasticity,
                                       const char* where);
[[nodiscard]] TweenId SequenceCreate();
void SequenceInsert(TweenId sequence, float atTime, TweenId tween, const char* where);
void SequenceAppend(TweenId sequence, TweenId tween);
void SequenceJoin(TweenId sequence, TweenId tween);
void SequenceAppendInterval(TweenId sequence, float seconds);
void SequencePrependInterval(TweenId sequence, float seconds);
void SequenceInsertCallback(TweenId sequence, float atTime, TweenCallback callback,
                            const char* where);
void SequenceAppendCallback(TweenId sequence, TweenCallback callback);
}  // namespace detail

template <class Self>
class TweenControls {
public:
    // Holds any id (a tween was made); says nothing about whether it still runs.
    [[nodiscard]] bool IsSet() const noexcept { return _id.serial != 0; }

    // --- Settings, chained. Ignored once the tween is gone. ---

    // Default kDefaultEase for tweens; Linear for sequences (it eases the sequence's timeline).
    Self& SetEase(Ease ease) {
        detail::TweenSetEase(_id, ease);
        return self();
    }
    // Seconds before the first cycle starts; InvalidArgumentError when negative or not finite.
    Self& SetDelay(float seconds) {
        detail::TweenSetDelay(_id, seconds);
        return self();
    }
    // `loops` cycles in all (1 = play once, -1 = forever); InvalidArgumentError for 0 or below -1.
    // Inside a sequence a tween that loops forever plays one cycle.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        detail::TweenSetLoops(_id, loops, type);
        return self();
    }
    // What KillTweensOf finds it by; a destroyed engine-object target kills it quietly.
    Self& SetTarget(const TweenTarget& target) {
        detail::TweenSetTarget(_id, target);
        return self();
    }
    // Advance by unscaled time (ignores the time scale) instead of scaled game time.
    Self& SetUnscaledTime(bool unscaled = true) {
        detail::TweenSetUnscaled(_id, unscaled);
        return self();
    }
    // The end value is an offset from the start value (for rotations: a rotation applied after it).
    Self& SetRelative(bool relative = true) {
        detail::TweenSetRelative(_id, relative);
        return self();
    }
    // Round written float and vector components to whole units (halves away from zero).
    Self& SetSnapping(bool snapping = true) {
        detail::TweenSetSnapping(_id, snapping);
        return self();
    }

    // --- Callbacks: one of each kind; setting one again replaces it. ---

    // When the tween starts, after its delay, just before its first value is written.
    Self& OnStart(TweenCallback callback) {
        return Set(detail::TweenCallbackKind::Start, std::move(callback));
    }
    // After every update that wrote a value.
    Self& OnUpdate(TweenCallback callback) {
        return Set(detail::TweenCallbackKind::Update, std::move(callback));
    }
    // At the end of every cycle (once per cycle when a long frame crosses several).
    Self& OnStepComplete(TweenCallback callback) {
        return Set(detail::TweenCallbackKind::StepComplete, std::move(callback));
    }
    // When the last cycle ends, or on Complete().
    Self& OnComplete(TweenCallback callback) {
        return Set(detail::TweenCallbackKind::Complete, std::move(callback));
    }
    // When the tween goes away by Kill, KillTweensOf or after completing.
    Self& OnKill(TweenCallback callback) {
        return Set(detail::TweenCallbackKind::Kill, std::move(callback));
    }

    // --- Control. A tween inside a sequence is controlled through its sequence: these do nothing
    // on it. ---

    // Stops it where it is (OnKill runs), or with `complete` first jumps to its end (Complete).
    void Kill(bool complete = false) const { detail::TweenKill(_id, complete); }
    // Jumps to the end value of its last cycle (of the current cycle when it loops forever), runs
    // OnComplete and OnKill, and ends it; starts it first if it has not started. Called from the
    // tween's own update, step or completion callback, it takes effect when that update is done.
    void Complete() const { detail::TweenComplete(_id); }
    void Pause() const { detail::TweenPause(_id); }
    void Play() const { detail::TweenPlay(_id); }

    // Not yet killed, completed or recycled.
    [[nodiscard]] bool IsActive() const noexcept { return detail::TweenIsActive(_id); }
    // Active and not paused (also while waiting for its first update or its delay).
    [[nodiscard]] bool IsPlaying() const noexcept { return detail::TweenIsPlaying(_id); }
    // Seconds of one cycle (0 once gone).
    [[nodiscard]] float duration() const noexcept { return detail::TweenDuration(_id); }
    // Seconds played after the delay, all cycles together (0 once gone).
    [[nodiscard]] float elapsed() const noexcept { return detail::TweenElapsed(_id); }

    [[nodiscard]] detail::TweenId id() const noexcept { return _id; }
    friend bool operator==(const TweenControls& a, const TweenControls& b) noexcept {
        return a._id.slot == b._id.slot && a._id.serial == b._id.serial;
    }

protected:
    TweenControls() noexcept = default;
    explicit TweenControls(detail::TweenId id) noexcept : _id(id) {}
    detail::TweenId _id;

private:
    Self& self() noexcept { return static_cast<Self&>(*this); }
    Self& Set(detail::TweenCallbackKind kind, TweenCallback callback) {
        detail::TweenSetCallback(_id, kind, std::move(callback));
        return self();
    }
};

// A tween of one value.
class Tween : public TweenControls<Tween> {
public:
    Tween() noexcept = default;
    explicit Tween(detail::TweenId id) noexcept : TweenControls(id) {}

    // Starts from `value` instead of the current value, and writes it at once.
    // InvalidArgumentError when `value` is not of the tween's value type.
    template <class T>
    Tween& From(const T& value) {
        detail::TweenFrom(_id, TweenValueTraits<T>::type, TweenValueTraits<T>::Pack(value));
        return *this;
    }
};

// Tweens, intervals and callbacks laid out on a timeline. A tween put in a sequence is run by it:
// its start values are read when the sequence's time reaches it, so tweens appended one after
// another continue from each other's end. The layout is fixed once the sequence has started
// (InvalidOperationError). A tween can be added only before its own first update, and to one
// sequence (InvalidOperationError); its delay, loops and duration are fixed from then on. Tweens
// inside follow the sequence's clock: its delay, scaled or unscaled time, pause and loops.
class Sequence : public TweenControls<Sequence> {
public:
    Sequence() noexcept = default;
    explicit Sequence(detail::TweenId id) noexcept : TweenControls(id) {}

    // At the end of the sequence.
    template <class T>
    Sequence& Append(const TweenControls<T>& tween) {
        detail::SequenceAppend(_id, tween.id());
        return *this;
    }
    // At the start time of the item appended or inserted last (0 when none).
    template <class T>
    Sequence& Join(const TweenControls<T>& tween) {
        detail::SequenceJoin(_id, tween.id());
        return *this;
    }
    // At `atTime` seconds from the sequence's start; InvalidArgumentError below 0.
    template <class T>
    Sequence& Insert(float atTime, const TweenControls<T>& tween) {
        detail::SequenceInsert(_id, atTime, tween.id(), "Sequence::Insert");
        return *this;
    }
    // Lengthens the sequence by `seconds`; InvalidArgumentError below 0.
    Sequence& AppendInterval(float seconds) {
        detail::SequenceAppendInterval(_id, seconds);
        return *this;
    }
    // Moves everything later by `seconds`; InvalidArgumentError below 0.
    Sequence& PrependInterval(float seconds) {
        detail::SequencePrependInterval(_id, seconds);
        return *this;
    }
    // A callback at the current end; callbacks at the same time run in the order added.
    Sequence& AppendCallback(TweenCallback callback) {
        detail::SequenceAppendCallback(_id, std::move(callback));
        return *this;
    }
    Sequence& InsertCallback(float atTime, TweenCallback callback) {
        detail::SequenceInsertCallback(_id, atTime, std::move(callback),
                                       "Sequence::InsertCallback");
        return *this;
    }
};

// --- Making tweens (in the current world; InvalidOperationError when there is none) ---

// Tweens the value behind `getter` and `setter` to `end` over `duration` seconds (0 completes at
// the first update). InvalidArgumentError for a negative or non-finite duration. T is the getter's
// type: float, int, Vec2, Vec3, Vec4, Quat (slerp along the shorter arc) or Color. Integers move
// in whole steps (rounded halves away from zero).
template <class Getter, class Setter, class T = std::decay_t<std::invoke_result_t<Getter&>>>
Tween To(Getter getter, Setter setter, const std::type_identity_t<T>& end, float duration) {
    using Traits = TweenValueTraits<T>;
    return Tween(detail::TweenCreate(
        Traits::type, TweenGetter([g = std::move(getter)]() mutable { return Traits::Pack(g()); }),
        TweenSetter([s = std::move(setter)](const TweenValue& v) mutable { s(Traits::Unpack(v)); }),
        Traits::Pack(end), duration, "To"));
}

// An empty sequence, started by itself at the next update.
inline Sequence NewSequence() {
    return Sequence(detail::SequenceCreate());
}

// Kills every running tween and sequence whose target is `target` (completing them first with
// `complete`); tweens inside a sequence are left to their sequence. Returns how many.
int KillTweensOf(const TweenTarget& target, bool complete = false);

// Tweens and sequences not yet gone, not counting the tweens inside sequences.
[[nodiscard]] int ActiveTweenCount() noexcept;

// Sizes the pool of `world`'s tweens once, for a game that knows how many run at once (a sequence
// and each tween inside it count one). Past that the pool grows by itself. InvalidArgumentError
// below 0.
void ReserveTweens(World& world, int tweens);
// In tweens at once, sequences and the tweens inside them included.
[[nodiscard]] PoolUse TweenUse(World& world);

}  // namespace engine
