#pragma once
// The publisher kit's haptic feedback: seven named patterns played through the haptics library,
// and lists of them played one after another at an interval. Game code may ask a type value
// itself to vibrate: Vibrate(Vibration::Type::Success).
#include <cstdint>
#include <span>

namespace Harlune {

class Vibration {
public:
    enum class Type : std::int32_t {
        Selection = 0,
        Success = 1,
        Warning = 2,
        Failure = 3,
        LightImpact = 4,
        MediumImpact = 5,
        HeavyImpact = 6,
    };

    Vibration() = delete;

    // Each asks the haptics library once for the pattern of the same name (no plain-vibration
    // fallback, no controller rumble, no particular controller).
    static void Selection();
    static void Success();
    static void Warning();
    static void Failure();
    static void LightImpact();
    static void MediumImpact();
    static void HeavyImpact();
};

// Plays the pattern of that name now; a value outside the seven does nothing.
void Vibrate(Vibration::Type vibType);
// Plays `vib` `count` times, `interval` seconds of game time apart, as the list form does.
// InvalidArgumentError for a negative count, before anything is scheduled.
void Vibrate(Vibration::Type vib, int count, float interval);
// Schedules the patterns of `vibs` in order on a new tween sequence: element k plays k ×
// `interval` seconds after the sequence starts (at the next tween update, in scaled game time).
// The values are copied now; later changes to the array change nothing. Needs a current world.
// InvalidArgumentError for a negative or infinite interval, before anything is scheduled.
void Vibrate(std::span<const Vibration::Type> vibs, float interval);

}  // namespace Harlune
