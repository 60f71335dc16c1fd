/*
 * Plays haptic patterns for one world: a request is recorded in a bounded list, counted and
 * logged, then, if its type is valid, optionally rumbled and shown as a marker. Settings are
 * loaded at construction and can be replaced through Configure. The static Play only finds the
 * current world's instance; PlayNow does the work. PlayNow leaves the marker's type and end time
 * in members that a drawing callback, registered once, reads whenever it is drawn.
 */
#include "sdk/haptics/HapticsLibrary.h"

#include <imgui.h>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/ImmediateGui.h"
#include "sdk/common/ServiceSettings.h"
#include "sdk/haptics/ControllerRumble.h"

namespace sdk::haptics {

const char* HapticTypeName(HapticType type) noexcept {
    switch (type) {
        case HapticType::Selection:
            return "Selection";
        case HapticType::Success:
            return "Success";
        case HapticType::Warning:
            return "Warning";
        case HapticType::Failure:
            return "Failure";
        case HapticType::LightImpact:
            return "LightImpact";
        case HapticType::MediumImpact:
            return "MediumImpact";
        case HapticType::HeavyImpact:
            return "HeavyImpact";
    }
    return "?";
}

void HapticsSettings::VisitFields(engine::FieldVisitor& v) {
    v("controllerRumble", controllerRumble);
    v("markerSeconds", markerSeconds);
}

// A missing asset falls through to the defaults with a warning, while a broken one throws and ends
// in the catch with an error, so a bad settings file does not stop the library from being
// constructed.
HapticsSettings LoadHapticsSettings() {
    try {
        auto asset = ReadServiceSettings<HapticsSettingsAsset>(
            HapticsSettingsAsset::kResourcePath, HapticsSettingsAsset::kOverrideFileName);
        if (asset) return asset->settings;
        engine::LogWarning(engine::Str("haptics: no HapticsSettings at resource '",
                                       HapticsSettingsAsset::kResourcePath,
                                       "'; using the defaults"));
    } catch (const std::exception& error) {
        engine::LogError(engine::Str("haptics: ", error.what(), "; using the default settings"));
    }
    return {};
}

HapticsLibrary::HapticsLibrary(engine::World& world) : _world(world) {
    Configure(LoadHapticsSettings());
}

HapticsLibrary::~HapticsLibrary() = default;

// Dropping the back end closes its controller. Switching the setting on creates nothing here,
// because PlayNow makes the back end when it first needs one.
void HapticsLibrary::Configure(const HapticsSettings& settings) {
    _settings = settings;
    if (!settings.controllerRumble) _rumble.reset();
}

void HapticsLibrary::Play(const PlayRequest& request) {
    if (engine::World* world = engine::World::CurrentOrNull())
        world->System<HapticsLibrary>().PlayNow(request);
}

void HapticsLibrary::PlayNow(const PlayRequest& request) {
    const engine::Time& time = _world.time();
    // Makes room before appending: with 256 calls kept, the 257th drops the oldest. _playCount
    // goes on counting regardless.
    if (_calls.size() == kKeptCalls) _calls.pop_front();
    _calls.push_back(PlayedHaptic{request.type, request.fallbackToVibration,
                                  request.controllerRumble, request.timedPlaybackOwner != nullptr,
                                  request.controllerIndex, time.frameCount, time.time});
    ++_playCount;
    engine::LogDebug(engine::Str("haptics: ", HapticTypeName(request.type), " (frame ",
                                 time.frameCount,
                                 request.controllerRumble ? ", controller rumble" : "", ")"));
    // By now a type outside the table has been recorded and counted, but it gets neither rumble
    // nor marker.
    const auto typeIndex = static_cast<int>(request.type);
    if (typeIndex < 0 || typeIndex >= kHapticTypeCount) return;

    // Either the settings or the request is enough. The back end is kept between calls, so its
    // open controller and its one-time warning carry over.
    if (_settings.controllerRumble || request.controllerRumble) {
        if (!_rumble) _rumble = std::make_unique<ControllerRumble>();
        if (_rumble->Play(request.type, request.controllerIndex)) ++_rumbleCount;
    }
    // A new pattern takes over the marker and restarts its time. Unscaled time lets it fade even
    // while game time is slowed or stopped.
    _markerType = request.type;
    _markerUntil = time.unscaledTime + _settings.markerSeconds;
    EnsureMarker();
}

// A small pill at the bottom left naming the pattern, fading out over markerSeconds.
void HapticsLibrary::EnsureMarker() {
    if (_markerAdded) return;
    // Nobody would see it (a headless run): no marker, and no immediate-mode frame each frame for
    // it.
    if (auto* render = _world.FindSystem<engine::RenderSystem>();
        render && !render->backend().looksAtFrames())
        return;
    _markerAdded = true;
    _world.System<engine::ImmediateGui>().AddScreen([this] {
        const double left = _markerUntil - _world.time().unscaledTime;
        // Configure may set markerSeconds to 0 while a marker is still up, so the divisor of the
        // next line is checked too.
        if (left <= 0 || _settings.markerSeconds <= 0) return;
        // Falls from 1 to 0: with markerSeconds 0.35 and 0.07 s left, fade is 0.2.
        const auto fade = static_cast<float>(left / _settings.markerSeconds);
        const ImVec2 screen = ImGui::GetIO().DisplaySize;
        // The layout is meant for a width of 360 and only grows: 1080 gives scale 3, 320 stays at
        // 1.
        const float scale = screen.x / 360.0f > 1 ? screen.x / 360.0f : 1;
        ImGui::SetNextWindowPos(ImVec2(10 * scale, screen.y - 60 * scale));
        ImGui::SetNextWindowBgAlpha(0.75f * fade);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12 * scale);
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, fade));
        if (ImGui::Begin("##haptics", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoFocusOnAppearing |
                             ImGuiWindowFlags_NoBringToFrontOnFocus)) {
            ImGui::SetWindowFontScale(scale);
            ImGui::Text("haptic: %s", HapticTypeName(_markerType));
        }
        // ImGui wants End for every Begin, even one that returned false, and the pops must match
        // the pushes above.
        ImGui::End();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
    });
}

}  // namespace sdk::haptics
