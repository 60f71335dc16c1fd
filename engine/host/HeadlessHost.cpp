/*
 * Steps a world frame by frame. The constructor seeds the shared generator and applies the screen
 * options before it swaps in the null back end. The calls that take no delta all end in
 * RunFrame(float), the one place that advances the world and counts the frame.
 */
#include "engine/host/HeadlessHost.h"

#include "engine/core/Random.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/render/RenderSystem.h"

namespace engine {

HeadlessHost::HeadlessHost(World& world, const HostOptions& options)
    : _world(world), _fixedDelta(options.fixedDelta) {
    if (options.seed) Random::Seed(*options.seed);
    ApplyScreenOptions(options);
    // Nobody sees a headless run's frames: the world's picture is not built at all.
    _world.System<RenderSystem>().SetBackend(
        std::make_unique<NullRenderBackend>(NullRenderBackend::Frames::Unread));
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::RunFrame() {
    RunFrame(_fixedDelta);
}

void HeadlessHost::RunFrame(float delta) {
    _world.RunFrame(delta);
    ++_framesRun;
}

void HeadlessHost::RunFrames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
}

// With maxFrames at 0 or below no frame runs, done is not called and the result is false.
bool HeadlessHost::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        RunFrame();
        if (done()) return true;
    }
    return false;
}

void HeadlessHost::Shutdown() {
    _world.Shutdown();
}

ScriptedInputSource& HeadlessHost::UseScriptedPointers() {
    return *static_cast<ScriptedInputSource*>(
        _world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
}

}  // namespace engine
