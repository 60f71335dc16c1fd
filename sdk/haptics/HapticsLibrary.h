#pragma once
// A stand-in for the haptics library: plays a named haptic pattern now. Every call is recorded
// (for tests), logged at debug level and, in a window, shown for a moment by a small marker at
// the bottom left. A game controller's rumble (SDL) is an opt-in back end: on when the settings
// file says so, or for a call that asks for it.
//
// One per world: world.System<sdk::haptics::HapticsLibrary>(), or Play() on the current world.
// Main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "engine/assets/Resources.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace sdk::haptics {

// The library's haptic types.
enum class HapticType : std::int32_t {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
};
inline constexpr int kHapticTypeCount = 7;
// "Success", ...; "?" outside the enumeration.
[[nodiscard]] const char* HapticTypeName(HapticType type) noexcept;

// How one pattern is asked for.
struct PlayRequest {
    HapticType type = HapticType::Selection;
    // Plain vibration on devices without haptic patterns.
    bool fallbackToVibration = false;
    // Also rumble a game controller.
    bool controllerRumble = false;
    // A component that owns a timed playback of the pattern (none: play at once).
    const engine::Component* timedPlaybackOwner = nullptr;
    // Which controller rumbles; -1: no particular one (the first found).
    int controllerIndex = -1;
};

// The settings file: {"type": "HapticsSettings", "fields": {"controllerRumble": false}}.
struct HapticsSettings {
    // Rumble the first game controller for every pattern played (desktop testing).
    bool controllerRumble = false;
    // Seconds the window's marker stays after a pattern.
    float markerSeconds = 0.35f;

    void VisitFields(engine::FieldVisitor& visitor);
};

class HapticsSettingsAsset final : public engine::SettingsAsset {
public:
    ENGINE_SETTINGS_ASSET(HapticsSettings)
    // The shipped file's resource path and the data directory's override, which replaces it.
    static constexpr const char* kResourcePath = "Sdk/Haptics";
    static constexpr const char* kOverrideFileName = "Haptics.json";

    void VisitFields(engine::FieldVisitor& visitor) override { settings.VisitFields(visitor); }

    HapticsSettings settings;
};

// The data directory's override, else the shipped file; a missing or broken file is logged
// and the defaults are used.
[[nodiscard]] HapticsSettings LoadHapticsSettings();

// One call as it was made.
struct PlayedHaptic {
    HapticType type;
    bool fallbackToVibration;
    bool controllerRumble;
    bool hadTimedPlaybackOwner;
    int controllerIndex;
    std::int64_t frame;  // the world's frame count at the call
    double time;         // the world's scaled time at the call
};

class ControllerRumble;

class HapticsLibrary final : public engine::WorldSystem {
public:
    // Starts with LoadHapticsSettings().
    explicit HapticsLibrary(engine::World& world);
    ~HapticsLibrary() override;

    // Plays the pattern now on the current world's library; without a current world, nothing.
    static void Play(const PlayRequest& request);
    // Plays the pattern now. A type outside the enumeration is recorded and ignored.
    void PlayNow(const PlayRequest& request);

    // Replaces the settings (opens or closes the rumble back end).
    void Configure(const HapticsSettings& settings);
    [[nodiscard]] const HapticsSettings& settings() const noexcept { return _settings; }

    // The latest calls, oldest first (at most kKeptCalls), and how many were made in all.
    static constexpr std::size_t kKeptCalls = 256;
    [[nodiscard]] const std::deque<PlayedHaptic>& calls() const noexcept { return _calls; }
    [[nodiscard]] std::int64_t playCount() const noexcept { return _playCount; }
    // Patterns handed to a controller's rumble.
    [[nodiscard]] std::int64_t rumbleCount() const noexcept { return _rumbleCount; }
    void ClearCalls() noexcept { _calls.clear(); }

private:
    void EnsureMarker();

    engine::World& _world;
    HapticsSettings _settings;
    std::unique_ptr<ControllerRumble> _rumble;
    std::deque<PlayedHaptic> _calls;
    std::int64_t _playCount = 0;
    std::int64_t _rumbleCount = 0;
    double _markerUntil = -1;  // unscaled time
    HapticType _markerType = HapticType::Selection;
    bool _markerAdded = false;
};

}  // namespace sdk::haptics
