#pragma once
// Runs a world's frames without window, GPU or audio device, with a fixed delta, so a run is
// deterministic and as fast as the CPU allows. Nobody sees its frames, so it installs a null
// render back end that lets the render system skip building the picture.
#include <cstdint>
#include <functional>

#include "engine/core/World.h"
#include "engine/host/HostOptions.h"
#include "engine/input/Fwd.h"

namespace engine {

class HeadlessHost {
public:
    HeadlessHost(World& world, const HostOptions& options);
    ~HeadlessHost();

    void RunFrame();
    // One frame of `delta` seconds instead of the fixed delta (a replay's recorded lengths).
    void RunFrame(float delta);
    // Runs `count` frames.
    void RunFrames(int count);
    // Runs frames until `done` holds (checked after each frame) or `maxFrames` ran; true when
    // `done` held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);
    // Destroys the scene (running destroyed hooks) and the world's systems.
    void Shutdown();
    // Nothing can ask a headless run to quit (it shares this with the window host).
    [[nodiscard]] bool quitRequested() const noexcept { return false; }
    // Installs a script as the input (the autoplay bot's pointers); returns it.
    ScriptedInputSource& UseScriptedPointers();

    [[nodiscard]] World& world() noexcept { return _world; }
    [[nodiscard]] float fixedDelta() const noexcept { return _fixedDelta; }
    [[nodiscard]] std::int64_t framesRun() const noexcept { return _framesRun; }

private:
    World& _world;
    float _fixedDelta;
    std::int64_t _framesRun = 0;
};

}  // namespace engine
