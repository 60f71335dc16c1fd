#pragma once
// The opt-in rumble back end: a haptic pattern as a game controller's rumble, through SDL's
// game-controller support. Internal to the haptics stand-in.
#include <cstdint>

#include "sdk/haptics/HapticsLibrary.h"

namespace sdk::haptics {

class ControllerRumble {
public:
    // Starts SDL's game-controller subsystem (a warning when it cannot).
    ControllerRumble();
    ~ControllerRumble();
    ControllerRumble(const ControllerRumble&) = delete;
    ControllerRumble& operator=(const ControllerRumble&) = delete;

    // Rumbles controller `index` (-1: the first one found) with the pattern of `type`. False when
    // there is no such controller or it cannot rumble; the first such failure logs a warning.
    bool Play(HapticType type, int index);

private:
    bool _started = false;
    bool _warned = false;
    void* _controller = nullptr;  // SDL_GameController of _index
    int _index = -2;
};

}  // namespace sdk::haptics
