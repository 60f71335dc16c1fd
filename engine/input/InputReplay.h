#pragma once
// Replays a recorded run (see InputRecording.h): the recording's input becomes the world's input
// source, frame i of the recording given at the i-th frame after Start, and at the end of every
// frame the poses are compared with the recorded ones. The host runs each frame with
// nextDelta(), the length the recorded frame had. One per world.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/InputRecording.h"

namespace engine {

class InputReplay final : public WorldSystem {
public:
    explicit InputReplay(World& world);

    // Takes the recording and returns the source that gives its input, to be installed as the
    // input system's source (headless) or as a window's pointer source. With `followScreen` the
    // screen takes the recorded size in every frame (headless runs); otherwise pointer
    // positions are scaled from the recorded screen to the current one (a window of another
    // size), which a run may not survive.
    [[nodiscard]] std::unique_ptr<InputSource> Start(InputRecording recording, bool followScreen);

    [[nodiscard]] const InputRecording& recording() const noexcept { return _recording; }
    [[nodiscard]] std::int64_t framesPlayed() const noexcept { return _played; }
    [[nodiscard]] bool finished() const noexcept {
        return _played >= static_cast<std::int64_t>(_recording.frames.size());
    }
    // The recorded length of the next frame (of the last one once finished).
    [[nodiscard]] float nextDelta() const noexcept;
    // The first frame (from 1) at whose end the poses differed from the recording's; 0 while
    // every frame has matched.
    [[nodiscard]] std::int64_t firstDifferentFrame() const noexcept { return _firstDifferent; }

    // After the run: what differs from the recording, one line each: the first frame whose
    // poses differed (alone: the rest of such a run says nothing more), or else the final poses
    // and each outcome line that differ. Empty when the run matched.
    [[nodiscard]] std::vector<std::string> Compare(const std::vector<std::string>& outcome);

private:
    friend class ReplaySource;
    void Feed(InputSystem& input);
    void EndFrame();

    World& _world;
    InputRecording _recording;
    bool _followScreen = true;
    bool _started = false;
    std::int64_t _played = 0;
    std::int64_t _firstDifferent = 0;
};

}  // namespace engine
