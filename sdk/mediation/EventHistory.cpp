/*
 * Keeps the latest events as text lines in a ring of reusable string slots, where logical event i
 * lives in slot (_oldest + i) modulo the number of slots.
 */
#include "sdk/mediation/EventHistory.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Errors.h"

namespace sdk::mediation {
namespace {
// Room each slot starts with: the network's own lines fit, so steady play never grows one.
constexpr std::size_t kTypicalLine = 96;
}  // namespace

void EventHistory::SetCapacity(std::size_t capacity) {
    capacity = std::max<std::size_t>(capacity, 1);
    std::vector<std::string> lines(capacity);
    const std::size_t kept = std::min(_count, capacity);
    for (std::size_t i = 0; i < kept; ++i) {
        // Carries over the newest lines: shrinking 5 events to 3 starts at logical event 2. An
        // empty ring never gets here, so the modulo has no zero divisor.
        lines[i] = std::move(_lines[(_oldest + _count - kept + i) % _lines.size()]);
    }
    for (std::string& line : lines) line.reserve(kTypicalLine);
    _lines = std::move(lines);
    _oldest = 0;
    _count = kept;
}

void EventHistory::Add(double seconds, std::initializer_list<std::string_view> parts) {
    if (_lines.empty()) SetCapacity(1);
    // In a full ring this lands on the oldest slot, which is overwritten while _oldest moves on by
    // one.
    std::string& line = _lines[(_oldest + _count) % _lines.size()];
    if (_count == _lines.size()) {
        _oldest = (_oldest + 1) % _lines.size();
    } else {
        ++_count;
    }
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%9.2f s  ", seconds);
    line.assign(stamp);
    for (const std::string_view part : parts) line.append(part);
}

std::string_view EventHistory::operator[](std::size_t index) const {
    engine::CheckIndex(static_cast<long long>(index), static_cast<long long>(_count),
                       "EventHistory[]");
    // The view points into the slot, so a later Add or SetCapacity can change or invalidate it.
    return _lines[(_oldest + index) % _lines.size()];
}

}  // namespace sdk::mediation
