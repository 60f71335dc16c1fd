#pragma once
// Where the game meets the ad mediation SDK and the attribution SDK. Game code reports level
// starts and ends and asks for an interstitial between levels; the wrapper turns these into SDK
// calls and attribution events, reports ad revenue, sends a periodic engagement event and opens
// the mediation debugger on the tap pattern or a 10-second hold of the four screen corners.
// Made from its template by ScalabilityAdWrapperLauncher; it survives scene loads.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "sdk/services/Fwd.h"
#include "src/Kit/Ads/AdKeys.h"
#include "src/Kit/Ads/HiddenCommand.h"

namespace Harlune {

class ScalabilityAdWrapper final : public engine::Component {
public:
    ENGINE_COMPONENT(ScalabilityAdWrapper)

    // Four corners held for longer than this (scaled seconds) open the debugger.
    static constexpr float kDebuggerHoldSeconds = 10.f;

    // Ensures the wrapper is started, then sends the level-start event.
    void OnLevelStart();
    // Ensures the wrapper is started, then sends the level-end event and, when `justLooped`
    // (the level just completed was the last of the list on its first pass), the level-loop event.
    void OnLevelEnd(bool justLooped = false);
    // A routine for the caller to start: shows an interstitial when the ad SDK has one ready and
    // runs until it is closed (or its display fails); ends at once when none is ready. With
    // showInterstitial off it fails with engine::InvalidOperationError
    // ("ScalabiliryAdWrapper.CoShowInterstitial: enable 'showInterstitial' flag."), which ends
    // that routine only. It holds the wrapper by handle, so it ends with an error if the wrapper
    // is destroyed meanwhile.
    [[nodiscard]] engine::Routine CoShowInterstitial();
    // Ensures the wrapper is started; tracks an attribution event for `token` unless it is none
    // or empty.
    void SendAttributionEvent(const std::optional<std::string>& token);
    // Runs the start sequence unless it has run (it runs once, on the first frame or the first
    // public call). Without a hiddenCommand it fails with engine::NullReferenceError.
    void EnsureStarted();

    // --- Designer settings ---
    [[nodiscard]] HiddenCommand* hiddenCommand() const noexcept { return _hiddenCommand.get(); }
    void SetHiddenCommand(HiddenCommand* command) noexcept { _hiddenCommand = command; }
    [[nodiscard]] float engagementEventInterval() const noexcept {
        return _engagementEventInterval;
    }
    void SetEngagementEventInterval(float seconds) noexcept { _engagementEventInterval = seconds; }
    [[nodiscard]] bool showInterstitial() const noexcept { return _showInterstitial; }
    void SetShowInterstitial(bool show) noexcept { _showInterstitial = show; }
    [[nodiscard]] bool openMediationDebugger() const noexcept { return _openMediationDebugger; }
    void SetOpenMediationDebugger(bool open) noexcept { _openMediationDebugger = open; }

    // --- Run-time state ---
    [[nodiscard]] bool bannerInitComplete() const noexcept { return _bannerInitComplete; }
    [[nodiscard]] bool mediationSdkInitComplete() const noexcept {
        return _mediationSdkInitComplete;
    }
    // The game's key provider, made by the start sequence (nullptr before).
    [[nodiscard]] const AdKeys* adKeys() const noexcept { return _adKeys.get(); }
    // Scaled seconds accumulated towards the next engagement event.
    [[nodiscard]] float time() const noexcept { return _time; }
    [[nodiscard]] bool playingInterstitial() const noexcept { return _playingInterstitial; }
    [[nodiscard]] bool startCalled() const noexcept { return _startCalled; }
    // Scaled seconds the four corners have been held.
    [[nodiscard]] float debuggerTime() const noexcept { return _debuggerTime; }

    void VisitFields(engine::FieldVisitor& visitor) override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    static engine::Routine ShowInterstitialRoutine(engine::Handle<ScalabilityAdWrapper> self);

    [[nodiscard]] sdk::mediation::MediationService& mediation() const;
    [[nodiscard]] const AdKeys& keys() const;
    [[nodiscard]] sdk::attribution::AttributionService& attribution() const;

    void OnMediationSdkInitialized();
    void OnRevenuePaid(const std::string& adUnitId, const sdk::mediation::AdInfo& info);
    void OnInterstitialHidden(const std::string& adUnitId, const sdk::mediation::AdInfo& info);
    void OnInterstitialDisplayFailed(const std::string& adUnitId,
                                     const sdk::mediation::ErrorInfo& error,
                                     const sdk::mediation::AdInfo& info);
    void OnInterstitialEnd();
    void OnHiddenCommandMatch();
    void UpdateBanner();
    void UpdateEngagement();
    void UpdateDebuggerGesture();

    // Designer settings (saved).
    engine::Handle<HiddenCommand> _hiddenCommand;
    float _engagementEventInterval = 30.f;
    bool _showInterstitial = false;
    bool _openMediationDebugger = true;  // "画面の四隅10秒長押しでデバッグを表示"

    // Run-time state.
    bool _bannerInitComplete = false;
    bool _mediationSdkInitComplete = false;
    std::unique_ptr<AdKeys> _adKeys;
    float _time = 0;
    bool _playingInterstitial = false;
    bool _startCalled = false;
    float _debuggerTime = 0;
};

}  // namespace Harlune
