#pragma once
// The ad network's recent events, oldest first, each line led by its time. A ring of lines that
// keep their storage: once it is set up, recording an event allocates nothing unless the line is
// longer than any the slot held before.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::mediation {

class EventHistory {
public:
    // Keeps the last `capacity` events (at least one), dropping the oldest ones beyond it.
    void SetCapacity(std::size_t capacity);
    // Appends the line "<seconds> s  " followed by `parts`, dropping the oldest beyond capacity.
    void Add(double seconds, std::initializer_list<std::string_view> parts);

    [[nodiscard]] std::size_t size() const noexcept { return _count; }
    [[nodiscard]] bool empty() const noexcept { return _count == 0; }
    // Event `index`, 0 the oldest; IndexOutOfRangeError past the end.
    [[nodiscard]] std::string_view operator[](std::size_t index) const;

private:
    std::vector<std::string> _lines;  // the ring: every slot made, with room for a typical line
    std::size_t _oldest = 0;
    std::size_t _count = 0;
};

}  // namespace sdk::mediation
