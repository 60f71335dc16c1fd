/*
 * Type erasure by a table of functions: the constructor puts the callable, or a pointer to it,
 * into the storage and points _ops at the matching table. Calls, moves and destruction then go
 * through that table without knowing the callable's type. A null _ops means empty, and it is the
 * only record of whether the storage holds anything.
 */
#pragma once
// A move-only callable that keeps captures of up to `Capacity` bytes inside itself, so storing a
// tween callback allocates nothing; a larger capture is moved to the heap once.
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/Errors.h"

namespace engine {

template <class Signature, std::size_t Capacity>
class InplaceFunction;

template <class R, class... Args, std::size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
public:
    InplaceFunction() noexcept = default;
    InplaceFunction(std::nullptr_t) noexcept {}

    // Leaves out InplaceFunction itself, so that moving one selects the move constructor and does
    // not wrap it in another.
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, InplaceFunction> &&
                                       std::is_invocable_r_v<R, D&, Args...>>>
    InplaceFunction(F&& callable) {  // NOLINT: implicit on purpose, like std::function
        // A null function or member pointer gives an empty object, so the bool test tells the
        // truth about it.
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>) {
            if (!callable) return;
        }
        if constexpr (kFitsInline<D>) {
            ::new (static_cast<void*>(_storage)) D(std::forward<F>(callable));
            _ops = &InlineOps<D>::table;
        } else {
            *reinterpret_cast<D**>(_storage) = new D(std::forward<F>(callable));
            _ops = &HeapOps<D>::table;
        }
    }

    InplaceFunction(InplaceFunction&& other) noexcept { MoveFrom(other); }
    InplaceFunction& operator=(InplaceFunction&& other) noexcept {
        // Without this test, moving an object onto itself would destroy its callable in Reset.
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    InplaceFunction(const InplaceFunction&) = delete;
    InplaceFunction& operator=(const InplaceFunction&) = delete;
    ~InplaceFunction() { Reset(); }

    void Reset() noexcept {
        if (_ops) {
            _ops->destroy(_storage);
            _ops = nullptr;
        }
    }

    explicit operator bool() const noexcept { return _ops != nullptr; }

    // NullReferenceError when empty.
    R operator()(Args... args) const {
        if (!_ops) throw NullReferenceError("InplaceFunction: calling an empty callable");
        // The callable is invoked as non-const even through a const object, so a mutable lambda
        // may change its captures.
        return _ops->invoke(const_cast<unsigned char*>(_storage), std::forward<Args>(args)...);
    }

    // Whether a callable of type F is kept inside (no heap allocation).
    template <class F>
    static constexpr bool kFitsInline =
        sizeof(F) <= Capacity &&
        alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

private:
    // One table exists per stored type and storage kind. Moving must not throw, which is why
    // kFitsInline asks for a nothrow move constructor.
    struct Ops {
        R (*invoke)(void* storage, Args&&... args);
        void (*move)(void* from, void* to) noexcept;
        void (*destroy)(void* storage) noexcept;
    };
    template <class D>
    struct InlineOps {
        static R Invoke(void* s, Args&&... args) {
            return std::invoke(*static_cast<D*>(s), std::forward<Args>(args)...);
        }
        static void Move(void* from, void* to) noexcept {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            // Move also ends the source's life; MoveFrom then clears the source's _ops, so it is
            // not destroyed a second time.
            static_cast<D*>(from)->~D();
        }
        static void Destroy(void* s) noexcept { static_cast<D*>(s)->~D(); }
        static constexpr Ops table{&Invoke, &Move, &Destroy};
    };
    template <class D>
    struct HeapOps {
        static R Invoke(void* s, Args&&... args) {
            return std::invoke(**static_cast<D**>(s), std::forward<Args>(args)...);
        }
        // Only the pointer changes hands. The callable stays where it is on the heap, so its own
        // move constructor is not needed.
        static void Move(void* from, void* to) noexcept {
            *static_cast<D**>(to) = *static_cast<D**>(from);
        }
        static void Destroy(void* s) noexcept { delete *static_cast<D**>(s); }
        static constexpr Ops table{&Invoke, &Move, &Destroy};
    };

    // This object must be empty on entry, as its storage is overwritten without being destroyed;
    // move assignment calls Reset first. An empty source leaves it empty.
    void MoveFrom(InplaceFunction& other) noexcept {
        if (!other._ops) return;
        other._ops->move(other._storage, _storage);
        _ops = other._ops;
        other._ops = nullptr;
    }

    // HeapOps keeps its pointer in the same storage.
    static_assert(Capacity >= sizeof(void*), "the storage must hold at least a pointer");
    const Ops* _ops = nullptr;  // first: a call reads it and the capture's start together
    alignas(std::max_align_t) unsigned char _storage[Capacity];
};

}  // namespace engine
