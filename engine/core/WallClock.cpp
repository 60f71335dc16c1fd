/*
 * Gives the time of day from a replaceable source, falling back to the system's clock.
 */
#include "engine/core/WallClock.h"

namespace engine {
namespace {
std::function<WallClock::TimePoint()>& Source() {
    static std::function<WallClock::TimePoint()> source;
    return source;
}
}  // namespace

WallClock::TimePoint WallClock::Now() {
    const auto& source = Source();
    return source ? source() : std::chrono::system_clock::now();
}

void WallClock::SetSource(std::function<TimePoint()> source) {
    Source() = std::move(source);
}

ManualWallClock::ManualWallClock(WallClock::TimePoint start) : _now(start) {
    // The source reads this object's own time, so it must be removed before the object goes.
    WallClock::SetSource([this] { return _now; });
}

ManualWallClock::~ManualWallClock() {
    // Restores the system's clock, not a source set earlier.
    WallClock::SetSource({});
}

}  // namespace engine
