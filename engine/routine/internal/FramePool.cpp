/*
 * Sizes are rounded up to whole granules, and each rounded size has its own free list. Allocate
 * takes the head of that list, or has Carve cut a frame from the current span when the list is
 * empty; Release pushes the frame back. AddressSanitizer marks follow along, so pool memory
 * outside a live frame is poisoned, except for the link at the start of a free frame.
 */
#include "engine/routine/internal/FramePool.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <new>

namespace engine::routine_detail {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

// Rounds up to an index into _free: 1 to 16 bytes give 1, 17 give 2, and kLargest gives 256, the
// last entry.
std::size_t ClassOf(std::size_t size) noexcept {
    return (size + FramePool::kGranule - 1) / FramePool::kGranule;
}

}  // namespace

FramePool::~FramePool() {
    for (std::size_t i = 0; i < _blocks.size(); ++i) {
        // A span's end never moves, so this covers the whole block, which must go back to the heap
        // without the pool's marks.
        ASAN_UNPOISON_MEMORY_REGION(_blocks[i],
                                    static_cast<std::size_t>(_spans[i].end - _blocks[i]));
        ::operator delete(_blocks[i]);
    }
}

void* FramePool::Allocate(std::size_t size) {
    if (size > kLargest) return ::operator new(size);
    const std::size_t cls = ClassOf(size);
    const std::size_t bytes = cls * kGranule;
    std::byte* frame;
    if (FreeFrame* head = _free[cls]) {
        ASAN_UNPOISON_MEMORY_REGION(head, bytes);
        _free[cls] = head->next;
        frame = reinterpret_cast<std::byte*>(head);
    } else {
        frame = Carve(bytes);
    }
    _inUse += bytes;
    _use.peak = std::max(_use.peak, _inUse);
    return frame;
}

// The size must be the one passed to Allocate, since it alone decides between heap and list, and
// which list.
void FramePool::Release(void* frame, std::size_t size) noexcept {
    if (size > kLargest) {
        ::operator delete(frame);
        return;
    }
    const std::size_t cls = ClassOf(size);
    auto* node = static_cast<FreeFrame*>(frame);
    node->next = _free[cls];
    _free[cls] = node;
    _inUse -= cls * kGranule;
    // A frame used after its routine ended is an error the sanitizer should still see.
    ASAN_POISON_MEMORY_REGION(node + 1, cls * kGranule - sizeof(FreeFrame));
}

void FramePool::Reserve(std::size_t bytes) {
    if (bytes > _use.capacity) AddBlock(bytes - _use.capacity);
}

std::byte* FramePool::Carve(std::size_t bytes) {
    // A span too short for this frame is left behind for good, as _span only moves forward.
    for (;; ++_span) {
        if (_span == _spans.size()) {
            AddBlock(std::max(kBlockBytes, bytes));
            // Counted here and not in AddBlock, so that blocks added by Reserve are not growth.
            ++_use.growths;
        }
        Span& span = _spans[_span];
        if (static_cast<std::size_t>(span.end - span.next) >= bytes) {
            std::byte* frame = span.next;
            span.next += bytes;
            ASAN_UNPOISON_MEMORY_REGION(frame, bytes);
            return frame;
        }
    }
}

void FramePool::AddBlock(std::size_t bytes) {
    bytes = ClassOf(bytes) * kGranule;
    auto* block = static_cast<std::byte*>(::operator new(bytes));
    _blocks.push_back(block);
    _spans.push_back({block, block + bytes});
    _use.capacity += bytes;
    ASAN_POISON_MEMORY_REGION(block, bytes);
}

FramePool& Frames() noexcept {
    static FramePool pool;
    return pool;
}

}  // namespace engine::routine_detail
