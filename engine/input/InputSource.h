#pragma once
// Where input comes from: a device back end (SDL) or a script (tests, the autoplay bot).
namespace engine {

class InputSystem;

class InputSource {
public:
    virtual ~InputSource() = default;
    // Called once per frame in FramePhase::Input: report what happened since the last call
    // through the system's Queue... calls.
    virtual void Poll(InputSystem& input) = 0;
};

}  // namespace engine
