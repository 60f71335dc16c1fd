#pragma once
// Where input comes from: a device back end (SDL) or a script (tests, the autoplay bot).
#include <cstdint>

#include "engine/input/Fwd.h"

namespace engine {

// What the platform says about the window and the app; each holds or releases the game.
enum class AppEvent : std::uint8_t {
    FocusLost,
    FocusGained,
    Minimised,
    Restored,
    WillEnterBackground,
    DidEnterForeground,
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Called once per frame in FramePhase::Input: report what happened since the last call
    // through the system's Queue... calls.
    virtual void Poll(InputSystem& input) = 0;
};

}  // namespace engine
