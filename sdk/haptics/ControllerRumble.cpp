/*
 * Turns a haptic type into one SDL rumble by looking up motor strengths and a length in a table
 * indexed by the type's value. The constructor brings up SDL's game-controller subsystem, and Play
 * gives up at once if that failed. A controller is opened on the first Play that needs it and
 * stays open until another index is asked for, it is found detached, or the object is destroyed.
 */
#include "sdk/haptics/ControllerRumble.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace sdk::haptics {
namespace {

// Motor strengths (0..65535) and length of each type's rumble: light taps are short and carried
// by the high-frequency motor, heavy ones by the low-frequency motor.
struct Rumble {
    std::uint16_t low, high;
    std::uint32_t milliseconds;
};
// The rows are picked by HapticType's numeric value, so they must stay in the enumeration's order.
constexpr Rumble kRumbles[kHapticTypeCount] = {
    {0, 12000, 20},       // Selection
    {8000, 30000, 90},    // Success
    {20000, 26000, 140},  // Warning
    {40000, 20000, 220},  // Failure
    {0, 22000, 35},       // LightImpact
    {18000, 30000, 55},   // MediumImpact
    {48000, 36000, 80},   // HeavyImpact
};

}  // namespace

ControllerRumble::ControllerRumble() {
    _started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!_started)
        engine::LogWarning(
            engine::Str("haptics: no game-controller support (", SDL_GetError(), ")"));
}

// The controller is closed before its subsystem is shut down. SDL counts subsystem starts, so the
// quit runs only to balance a start that succeeded.
ControllerRumble::~ControllerRumble() {
    if (_controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(_controller));
    if (_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool ControllerRumble::Play(HapticType type, int index) {
    const auto typeIndex = static_cast<int>(type);
    if (!_started || typeIndex < 0 || typeIndex >= kHapticTypeCount) return false;
    // Refreshes SDL's controller state so that the attached check below notices a controller
    // unplugged since the last call.
    SDL_GameControllerUpdate();
    if (_controller && (index != _index || !SDL_GameControllerGetAttached(
                                               static_cast<SDL_GameController*>(_controller)))) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(_controller));
        _controller = nullptr;
    }
    if (!_controller) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // The index counts joysticks of every kind: with 2 only joystick 2 is tried, with -1
            // the first game controller that opens is taken.
            if (!SDL_IsGameController(i) || (index >= 0 && i != index)) continue;
            _controller = SDL_GameControllerOpen(i);
            if (_controller) break;
        }
        // Holds the index asked for, not the one found, so repeated calls with -1 keep the
        // controller they already have.
        _index = index;
    }
    const Rumble& rumble = kRumbles[typeIndex];
    if (_controller &&
        SDL_GameControllerRumble(static_cast<SDL_GameController*>(_controller), rumble.low,
                                 rumble.high, rumble.milliseconds) == 0) {
        return true;
    }
    if (!_warned) {
        _warned = true;
        engine::LogWarning(index < 0 ? std::string("haptics: no game controller that can rumble")
                                     : engine::Str("haptics: game controller ", index,
                                                   " is missing or cannot rumble"));
    }
    return false;
}

}  // namespace sdk::haptics
