#pragma once
// Frame-rate watching. FPS counts frames and, once per measuring period of real (unscaled)
// time, turns the count into a frames-per-second figure and tells its subscribers; it must be
// stepped exactly once per frame by one owner (FPSView does it). FPSWatcher averages a number of
// such figures.
#include <cstdint>
#include <limits>
#include <vector>

#include "src/Toolkit/Core/Event.h"

namespace Olvarn {

class FPS {
public:
    // Length of a measuring period in seconds (1 by default). 0 makes every figure the smallest
    // int (an infinite quotient).
    static inline float seconds = 1.f;
    // Raised with each new figure.
    static inline Event<int> onUpdateFPS;

    // Counts the current frame of the current world. A second call in the same frame is refused
    // with the error line "同じフレームでUpdateが複数呼ばれています" and not counted. When a
    // period ends: figure = frames counted / seconds, truncated; the overshoot of the period is
    // not carried over.
    static void Update();
    // The last figure; the largest int until the first period ends.
    [[nodiscard]] static int Current() noexcept { return _fps; }
    // The last figure and true when it is not negative; otherwise the smallest int and false.
    static bool TryCurrent(int& fps) noexcept;
    // Back to the state at program start (a new session, or a test); subscribers stay.
    static void Reset() noexcept;

private:
    static inline std::int32_t _count = 0;
    static inline float _remainNextCalc = 1.f;
    static inline std::int32_t _fps = std::numeric_limits<std::int32_t>::max();
    static inline std::int64_t _lastUpdateFrame = std::numeric_limits<std::int32_t>::min();
};

// Averages every `count` figures of FPS (truncated) and raises onWatchFPS with the average.
// Subscribes itself to FPS.onUpdateFPS for its whole life, so it must stay where it was made
// (copying or moving it is refused) and is unsubscribed when destroyed.
class FPSWatcher {
public:
    explicit FPSWatcher(int count);
    ~FPSWatcher();
    FPSWatcher(const FPSWatcher&) = delete;
    FPSWatcher& operator=(const FPSWatcher&) = delete;

    // Adds a figure; with `count` or more collected, reports their average and starts anew.
    void OnUpdateFPS(int fps);

    Event<int> onWatchFPS;

private:
    std::vector<int> _fpsList;
    int _count;
    Event<int>::Token _subscription;
};

}  // namespace Olvarn
