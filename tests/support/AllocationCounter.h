#pragma once
// Counts heap allocations made by this thread, to prove that a path allocates nothing.
#include <cstdint>

namespace testing_support {

[[nodiscard]] std::uint64_t AllocationCount() noexcept;

// Allocations made between construction and count().
class AllocationScope {
public:
    AllocationScope() noexcept : _start(AllocationCount()) {}
    [[nodiscard]] std::uint64_t count() const noexcept { return AllocationCount() - _start; }

private:
    std::uint64_t _start;
};

}  // namespace testing_support
