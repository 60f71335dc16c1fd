#pragma once
// The frame clocks. Scaled time follows the time scale; unscaled time does not.
#include <cstdint>

namespace engine {

struct Time {
    float deltaTime = 0;          // scaled seconds of this frame
    float unscaledDeltaTime = 0;  // real (or host-stepped) seconds of this frame
    float timeScale = 1;
    double time = 0;                     // scaled seconds since start
    double unscaledTime = 0;             // unscaled seconds since start
    float maximumDeltaTime = 1.f / 3.f;  // a longer frame counts as this long
    float fixedDeltaTime = 0.02f;        // fixed physics step
    std::int64_t frameCount = 0;         // frames begun so far; the first frame is 1
};

}  // namespace engine
