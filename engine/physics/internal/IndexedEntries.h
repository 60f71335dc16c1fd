#pragma once
// Lists of entries that know their own position, so removal is O(1) and order-free.
#include <cstddef>
#include <memory>
#include <vector>

namespace engine::physics_detail {

// Removes entries[index] by moving the last entry into its place and updating that entry's index.
template <class Entry>
void SwapRemove(std::vector<std::unique_ptr<Entry>>& entries, std::size_t index) {
    if (index + 1 != entries.size()) {
        entries[index] = std::move(entries.back());
        entries[index]->index = index;
    }
    entries.pop_back();
}

}  // namespace engine::physics_detail
