/*
 * Counts frames until a period of unscaled time runs out, then publishes the rate through the
 * static `onUpdateFPS`. Watchers subscribe to that event, gather figures and publish an average
 * through their own event. All FPS state is static, so every watcher sees the same figures.
 */
#include "src/Toolkit/Visuals/FPS.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Olvarn {

void FPS::Update() {
    const engine::Time& time = engine::World::Current().time();
    if (_lastUpdateFrame == time.frameCount) {
        engine::LogError("同じフレームでUpdateが複数呼ばれています");
        return;
    }
    _lastUpdateFrame = time.frameCount;
    _remainNextCalc -= time.unscaledDeltaTime;
    _count += 1;
    if (_remainNextCalc > 0) return;
    // For example, 31 frames with `seconds` at 0.5 give 62.
    const float quotient = static_cast<float>(_count) / seconds;
    // Converting an infinite, NaN or out-of-range float to int is undefined, so such quotients
    // become the smallest int instead.
    const int figure = std::isfinite(quotient) && std::fabs(quotient) < 2147483647.f
                           ? static_cast<int>(quotient)
                           : std::numeric_limits<std::int32_t>::min();
    // The next period is set up before raising, so handlers already see the new figure and a fresh
    // count.
    _count = 0;
    _fps = figure;
    _remainNextCalc = seconds;
    onUpdateFPS.Raise(figure);
}

bool FPS::TryCurrent(int& fps) noexcept {
    if (_fps >= 0) {
        fps = _fps;
        return true;
    }
    fps = std::numeric_limits<std::int32_t>::min();
    return false;
}

void FPS::Reset() noexcept {
    seconds = 1.f;
    _count = 0;
    _remainNextCalc = 1.f;
    _fps = std::numeric_limits<std::int32_t>::max();
    _lastUpdateFrame = std::numeric_limits<std::int32_t>::min();
}

FPSWatcher::FPSWatcher(int count)
    : _count(count),
      _subscription(FPS::onUpdateFPS.Subscribe([this](int fps) { OnUpdateFPS(fps); })) {}

FPSWatcher::~FPSWatcher() {
    FPS::onUpdateFPS.Unsubscribe(_subscription);
}

void FPSWatcher::OnUpdateFPS(int fps) {
    _fpsList.push_back(fps);
    if (static_cast<int>(_fpsList.size()) < _count) return;
    long long sum = 0;
    for (const int figure : _fpsList) sum += figure;
    // Truncates: 60, 60 and 59 sum to 179 and average 59.
    const int average = static_cast<int>(sum / static_cast<long long>(_fpsList.size()));
    _fpsList.clear();
    onWatchFPS.Raise(average);
}

}  // namespace Olvarn
