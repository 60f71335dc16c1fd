#pragma once
// The date and time of day (not a frame clock): estimated end times of sounds and similar
// calendar moments. Tests replace it to make such moments deterministic.
#include <chrono>
#include <functional>

namespace engine {

class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // The system's clock, or the replacement set below.
    [[nodiscard]] static TimePoint Now();
    // Replaces the clock; an empty function restores the system's.
    static void SetSource(std::function<TimePoint()> source);
};

// A wall clock that moves only when told, installed for its lifetime (for tests).
class ManualWallClock {
public:
    explicit ManualWallClock(WallClock::TimePoint start = WallClock::TimePoint{
                                 std::chrono::hours(24 * 365 * 50)});
    ~ManualWallClock();
    ManualWallClock(const ManualWallClock&) = delete;
    ManualWallClock& operator=(const ManualWallClock&) = delete;

    [[nodiscard]] WallClock::TimePoint now() const noexcept { return _now; }
    void Advance(std::chrono::duration<double> by) {
        _now += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    }

private:
    WallClock::TimePoint _now;
};

}  // namespace engine
