#pragma once
// Internal to engine/routine: the memory of timed routines' coroutine frames. Frames are carved
// from large blocks, in the order routines start, so the frames that one routine step resumes lie
// side by side; a finished frame goes on a free list of its size and serves the next frame of that
// size. Blocks are added when the game declares how much it needs (Reserve) and, past that, when
// they run out (counted as growth). Main thread only, as routines are.
#include <array>
#include <cstddef>
#include <vector>

#include "engine/core/PoolUse.h"

namespace engine::routine_detail {

class FramePool {
public:
    static constexpr std::size_t kGranule = 16;    // the alignment coroutine frames need
    static constexpr std::size_t kLargest = 4096;  // larger frames come from the heap one by one

    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool();

    [[nodiscard]] void* Allocate(std::size_t size);
    void Release(void* frame, std::size_t size) noexcept;
    // Makes the blocks hold at least `bytes` in all.
    void Reserve(std::size_t bytes);
    // In bytes of frames.
    [[nodiscard]] PoolUse use() const noexcept { return _use; }

private:
    struct FreeFrame {
        FreeFrame* next;
    };
    struct Span {
        std::byte* next;
        std::byte* end;
    };
    void AddBlock(std::size_t bytes);
    std::byte* Carve(std::size_t bytes);

    std::array<FreeFrame*, kLargest / kGranule + 1> _free{};
    std::vector<std::byte*> _blocks;
    std::vector<Span> _spans;  // the unused rest of each block, carved in order
    std::size_t _span = 0;
    std::size_t _inUse = 0;
    PoolUse _use;
};

// The one pool of the program's routine frames.
FramePool& Frames() noexcept;

}  // namespace engine::routine_detail
