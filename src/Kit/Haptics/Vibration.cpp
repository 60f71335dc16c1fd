/*
 * Turns requests for haptic patterns into calls to the haptics library. A single request goes
 * through the switch in Vibrate to a named method and on to Play at once. The count form builds a
 * list and hands it to the list form, which puts callbacks and gaps on a tween sequence; each
 * callback comes back through the single form.
 */
#include "src/Kit/Haptics/Vibration.h"

#include <limits>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "sdk/haptics/HapticsLibrary.h"

namespace Harlune {
namespace {

// The cast hands the enum's number straight over, so the values of Vibration::Type must stay equal
// to those of HapticType.
void Play(Vibration::Type type) {
    sdk::haptics::HapticsLibrary::Play(sdk::haptics::PlayRequest{
        .type = static_cast<sdk::haptics::HapticType>(type),
        .fallbackToVibration = false,
        .controllerRumble = false,
        .timedPlaybackOwner = nullptr,
        .controllerIndex = -1,
    });
}

}  // namespace

void Vibration::Selection() {
    Play(Type::Selection);
}
void Vibration::Success() {
    Play(Type::Success);
}
void Vibration::Warning() {
    Play(Type::Warning);
}
void Vibration::Failure() {
    Play(Type::Failure);
}
void Vibration::LightImpact() {
    Play(Type::LightImpact);
}
void Vibration::MediumImpact() {
    Play(Type::MediumImpact);
}
void Vibration::HeavyImpact() {
    Play(Type::HeavyImpact);
}

void Vibrate(Vibration::Type vibType) {
    switch (vibType) {
        case Vibration::Type::Selection:
            Vibration::Selection();
            break;
        case Vibration::Type::Success:
            Vibration::Success();
            break;
        case Vibration::Type::Warning:
            Vibration::Warning();
            break;
        case Vibration::Type::Failure:
            Vibration::Failure();
            break;
        case Vibration::Type::LightImpact:
            Vibration::LightImpact();
            break;
        case Vibration::Type::MediumImpact:
            Vibration::MediumImpact();
            break;
        case Vibration::Type::HeavyImpact:
            Vibration::HeavyImpact();
            break;
    }
}

void Vibrate(Vibration::Type vib, int count, float interval) {
    // Must come before the cast below, which would turn -1 into a huge size. Zero passes and gives
    // an empty list.
    if (count < 0)
        throw engine::InvalidArgumentError(
            engine::Str("Vibrate: count must not be negative, got ", count));
    const std::vector<Vibration::Type> vibs(static_cast<std::size_t>(count), vib);
    Vibrate(vibs, interval);
}

void Vibrate(std::span<const Vibration::Type> vibs, float interval) {
    // Checked before the sequence exists, so a bad interval schedules nothing at all.
    if (!(interval >= 0) || interval == std::numeric_limits<float>::infinity()) {
        // The negated comparison above also brings NaN here, since NaN >= 0 is false.
        throw engine::InvalidArgumentError(engine::Str(
            "Vibrate: interval must be a finite number of seconds >= 0, got ", interval));
    }
    engine::Sequence sequence = engine::NewSequence();
    for (const Vibration::Type v : vibs) {
        // Captured by value because the callback runs later, when the count form's vector is
        // already gone.
        sequence.AppendCallback([v] { Vibrate(v); });
        // A gap follows the last pattern too: three patterns at 0.5 s play at 0, 0.5 and 1 s.
        sequence.AppendInterval(interval);
    }
}

}  // namespace Harlune
