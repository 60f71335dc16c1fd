#pragma once
// A first-in-first-out queue on one growing buffer: once it has held its largest backlog, pushing
// and popping allocate nothing (a deque frees and takes blocks as it moves), so play queues that
// are filled and drained every frame stay allocation-free.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Errors.h"

namespace Olvarn {

template <class T>
class RingQueue {
public:
    [[nodiscard]] bool empty() const noexcept { return _count == 0; }
    [[nodiscard]] std::size_t size() const noexcept { return _count; }

    void Enqueue(T value) {
        if (_count == _slots.size()) Grow();
        _slots[(_head + _count) % _slots.size()] = std::move(value);
        ++_count;
    }
    // The oldest element, removed; InvalidOperationError when empty.
    T Dequeue() {
        if (_count == 0)
            throw engine::InvalidOperationError("RingQueue::Dequeue: the queue is empty");
        T value = std::move(*_slots[_head]);
        _slots[_head].reset();
        _head = (_head + 1) % _slots.size();
        --_count;
        return value;
    }
    void Clear() noexcept {
        for (auto& slot : _slots) slot.reset();
        _head = 0;
        _count = 0;
    }

private:
    void Grow() {
        std::vector<std::optional<T>> bigger(_slots.empty() ? 8 : _slots.size() * 2);
        for (std::size_t i = 0; i < _count; ++i)
            bigger[i] = std::move(_slots[(_head + i) % _slots.size()]);
        _slots = std::move(bigger);
        _head = 0;
    }

    std::vector<std::optional<T>> _slots;
    std::size_t _head = 0;
    std::size_t _count = 0;
};

}  // namespace Olvarn
