#pragma once
// Base of everything a handle can point at, and the generation-checked handles themselves.
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Errors.h"
#include "engine/core/Fwd.h"

namespace engine {

namespace detail {
// Slot table behind every handle. A slot's generation changes when its object is destroyed, so
// every handle to it turns "destroyed" at once.
struct ObjectSlot {
    EngineObject* object = nullptr;
    std::uint32_t generation = 1;
};
// Chunks of slots that never move once made; constant-initialised so objects made during static
// initialisation are safe.
inline constexpr std::uint32_t kSlotChunkBits = 12;
inline constexpr std::uint32_t kSlotChunkSize = 1u << kSlotChunkBits;
inline constexpr std::uint32_t kMaxSlotChunks = 1u << 12;  // 16.7 million live objects
extern constinit ObjectSlot* g_slotChunks[kMaxSlotChunks];
inline ObjectSlot& SlotAt(std::uint32_t index) noexcept {
    return g_slotChunks[index >> kSlotChunkBits][index & (kSlotChunkSize - 1)];
}
// Objects destroyed so far: a holder of many handles may skip checking them while it is unchanged.
extern std::uint64_t g_destroyedObjects;
std::string DemangledName(const std::type_info& type);
}  // namespace detail

class EngineObject {
public:
    // InvalidOperationError when every object slot is taken (16.7 million objects alive at once).
    EngineObject();
    virtual ~EngineObject();
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    [[nodiscard]] bool IsDestroyed() const noexcept { return _destroyed; }
    [[nodiscard]] std::uint32_t slotIndex() const noexcept { return _slot; }
    [[nodiscard]] std::uint32_t slotGeneration() const noexcept { return _generation; }

protected:
    // Turns every handle to this object into a destroyed one; the memory stays valid until the
    // owner frees it.
    void MarkDestroyed() noexcept;

private:
    std::uint32_t _slot;
    std::uint32_t _generation;
    bool _destroyed = false;
};

// Weak reference checked on every use. Empty (never set), alive, or pointing at a destroyed
// object: dereferencing an empty one throws NullReferenceError, a destroyed one
// DestroyedObjectError. T may be an interface that a component implements.
template <class T>
class Handle {
public:
    static constexpr std::uint32_t kNoSlot = 0xffffffffu;

    Handle() noexcept = default;
    Handle(std::nullptr_t) noexcept {}
    Handle(T* target) noexcept { Assign(target); }
    Handle(T& target) noexcept { Assign(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) noexcept
        : _slot(other._slot), _generation(other._generation), _target(other._target) {}

    // "Holds any reference": set at some point, alive or not.
    [[nodiscard]] bool IsSet() const noexcept { return _slot != kNoSlot; }
    // "Still alive": set, and its object not destroyed.
    [[nodiscard]] bool IsAlive() const noexcept {
        return _slot != kNoSlot && detail::SlotAt(_slot).generation == _generation;
    }
    explicit operator bool() const noexcept { return IsAlive(); }

    // The target, or nullptr when empty or destroyed.
    [[nodiscard]] T* get() const noexcept { return IsAlive() ? _target : nullptr; }
    [[nodiscard]] EngineObject* object() const noexcept {
        return IsAlive() ? detail::SlotAt(_slot).object : nullptr;
    }
    T& operator*() const { return *Checked(); }
    T* operator->() const { return Checked(); }

    void Reset() noexcept { *this = Handle(); }

    friend bool operator==(const Handle& a, const Handle& b) noexcept {
        return a._slot == b._slot && a._generation == b._generation;
    }
    friend bool operator==(const Handle& a, const T* b) noexcept { return a.get() == b; }

private:
    template <class U>
    friend class Handle;

    void Assign(T* target) noexcept {
        if (!target) return;
        const EngineObject* base;
        if constexpr (std::is_base_of_v<EngineObject, T>) {
            base = target;
        } else {
            base = dynamic_cast<const EngineObject*>(target);
            if (!base) return;
        }
        if (base->IsDestroyed()) {
            _slot = base->slotIndex();
            _generation = base->slotGeneration();
            _target = nullptr;
            return;
        }
        _slot = base->slotIndex();
        _generation = base->slotGeneration();
        _target = target;
    }

    T* Checked() const {
        if (_slot == kNoSlot) {
            throw NullReferenceError("null reference to " + detail::DemangledName(typeid(T)));
        }
        if (detail::SlotAt(_slot).generation != _generation) {
            throw DestroyedObjectError("the " + detail::DemangledName(typeid(T)) +
                                       " has been destroyed but is still being accessed");
        }
        return _target;
    }

    std::uint32_t _slot = kNoSlot;
    std::uint32_t _generation = 0;
    T* _target = nullptr;
};

}  // namespace engine
