#pragma once
// A local, seeded ad network that stands in for the ad mediation SDK: asynchronous start,
// interstitials loaded with a latency and a fill rate, a full-screen interstitial with a countdown
// and a close button, a bottom banner, revenue callbacks and a debugger screen.
//
// One per world: world.System<sdk::mediation::MediationSdk>(). Every callback is delivered on the
// main thread, in the world's Input phase, never inside the call that caused it. Its timers run on
// unscaled time: the game's time scale does not slow the ad network. Keys and ad unit identifiers
// appear in logs and on screen only masked.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/core/World.h"
#include "sdk/mediation/EventHistory.h"
#include "sdk/services/MediationService.h"

namespace sdk::mediation {

// How the local network behaves. Omitted fields keep these defaults.
struct NetworkSettings {
    std::int32_t seed = 1;  // of the network's own generator (not the game's)
    std::string networkName = "Local Test Network";
    float initializeSeconds = 1.0f;  // from Initialize() to the initialised callback
    float loadSecondsMin = 0.5f;     // latency of one ad load, uniform in [min, max]
    float loadSecondsMax = 2.0f;
    float fillRate = 0.9f;             // chance in [0, 1] that a load gets an ad
    float noFillRetrySeconds = 10.0f;  // a load without fill tries again after this long
    float displayFailureRate = 0.0f;   // chance in [0, 1] that showing a ready ad fails
    float interstitialCpm = 8.0f;      // US dollars per thousand impressions
    float bannerCpm = 0.4f;
    float bannerRefreshSeconds = 30.0f;  // a shown banner earns one impression per period
    float countdownSeconds = 5.0f;       // an interstitial's close button appears after this
    // Without a display (the null render back end) an interstitial closes itself this long after
    // it showed, as a viewer would.
    float headlessCloseSeconds = 2.0f;
    std::int32_t eventHistory = 40;  // recent events the debugger lists

    void VisitFields(engine::FieldVisitor& visitor);
    // Throws engine::InvalidArgumentError naming `source` and the field whose value lies outside
    // its range: rates in [0, 1], durations and prices >= 0, loadSecondsMin <= loadSecondsMax,
    // bannerRefreshSeconds > 0, eventHistory >= 1.
    void Validate(std::string_view source) const;
};

// The settings file: {"type": "LocalAdNetworkSettings", "fields": {"fillRate": 0.9, ...}}.
class LocalAdNetworkSettings final : public engine::SettingsAsset {
public:
    ENGINE_SETTINGS_ASSET(LocalAdNetworkSettings)
    // The shipped file's resource path and the name of the data directory's override, which
    // replaces it as a whole.
    static constexpr const char* kResourcePath = "Sdk/LocalAdNetwork";
    static constexpr const char* kOverrideFileName = "LocalAdNetwork.json";

    void VisitFields(engine::FieldVisitor& visitor) override { settings.VisitFields(visitor); }

    NetworkSettings settings;
};

// The settings the network starts with: the data directory's override when there is one, else
// the shipped file; a file that is missing, broken or out of range is logged and the defaults
// are used.
[[nodiscard]] NetworkSettings LoadNetworkSettings();

enum class SdkState { NotInitialized, Initializing, Initialized };
[[nodiscard]] const char* SdkStateName(SdkState state) noexcept;

// Load state of one ad unit.
enum class AdLoadState {
    Idle,           // nothing requested
    WaitingForSdk,  // requested before the SDK finished initialising
    Loading,
    Ready,
    RetryWait,  // the last load got no fill; it tries again later
};
[[nodiscard]] const char* AdLoadStateName(AdLoadState state) noexcept;

// The local network behind the mediation service interface (MediationServiceOf gives it).
class MediationSdk final : public engine::WorldSystem, public MediationService {
public:
    // Starts with LoadNetworkSettings().
    explicit MediationSdk(engine::World& world);
    ~MediationSdk() override;

    // Replaces the settings and reseeds the generator. Call before the first load.
    void Configure(const NetworkSettings& settings);
    [[nodiscard]] const NetworkSettings& settings() const noexcept { return _settings; }

    // --- Subscriptions: every callback subscribed is called, in subscription order. ---
    void SubscribeInitialized(InitializedCallback callback) override;
    void SubscribeInterstitialRevenuePaid(AdCallback callback) override;
    // Accepted for callers that subscribe to every format; the local network serves no
    // rewarded ads, so it is never called.
    void SubscribeRewardedRevenuePaid(AdCallback callback) override;
    void SubscribeBannerRevenuePaid(AdCallback callback) override;
    void SubscribeInterstitialHidden(AdCallback callback) override;
    void SubscribeInterstitialDisplayFailed(DisplayFailedCallback callback) override;

    // --- Start ---
    void SetSdkKey(std::string key) override;
    // Starts initialising; the initialised callbacks come initializeSeconds later. Without a key,
    // or when already started, a warning and nothing else.
    void Initialize() override;
    [[nodiscard]] bool isInitialized() const noexcept override {
        return _state == SdkState::Initialized;
    }
    [[nodiscard]] SdkState state() const noexcept { return _state; }

    // --- Interstitials ---
    // Starts loading one ad for the unit; before initialisation the load waits for it. A unit
    // that is loading or ready is left as it is. An empty id: a warning.
    void LoadInterstitial(const std::string& adUnitId) override;
    [[nodiscard]] bool IsInterstitialReady(const std::string& adUnitId) const override;
    // Shows the unit's ready ad. Every call ends in exactly one interstitial-hidden or one
    // interstitial-display-failed callback, delivered on a later frame; the revenue callback of a
    // shown ad comes when it appears.
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {},
                          const std::string& customData = {}) override;
    [[nodiscard]] bool isShowingInterstitial() const noexcept { return _showing.active; }
    // Seconds left before the shown interstitial's close button appears (0 once it has).
    [[nodiscard]] float closeCountdown() const noexcept;
    // The close button: closes the shown interstitial once its countdown is over. False when
    // nothing is shown or the countdown still runs.
    bool CloseInterstitial();

    // The full-screen interstitial and the debugger draw their close buttons at the top left of
    // the screen's safe area (the game keeps its own buttons clear of that corner): this size,
    // this far from the safe area's top and left edges, in density-independent units (dp), so a
    // thumb can hit it on every screen.
    static constexpr float kCloseButtonWidth = 80, kCloseButtonHeight = 48, kCloseButtonMargin = 8;
    // Where that button lies on a screen of `screenSize` pixels (with Screen's insets and
    // density), in pixels from the lower left, y up.
    [[nodiscard]] static engine::Rect CloseButtonArea(engine::Vec2 screenSize) noexcept;
    // A full-screen screen (the interstitial or the debugger) is up: it takes every pointer from
    // the game's pointer system while it is.
    [[nodiscard]] bool coversGame() const noexcept { return _showing.active || _debuggerOpen; }

    // --- Banners ---
    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color) override;
    // Shows a created banner; it earns an impression at once and one per refresh period. A
    // banner that was not created: a warning.
    void ShowBanner(const std::string& adUnitId) override;
    // A shown banner's size: the standard 320 x 50 dp, no wider than the safe area.
    static constexpr float kBannerWidth = 320, kBannerHeight = 50;
    // Where a banner at `position` lies on a screen of `screenSize` pixels: centred on the safe
    // area's bottom or top edge (with Screen's insets and density), in pixels from the lower
    // left, y up.
    [[nodiscard]] static engine::Rect BannerArea(engine::Vec2 screenSize,
                                                 BannerPosition position) noexcept;

    // --- Debugger ---
    void ShowMediationDebugger() override;
    void CloseMediationDebugger();
    [[nodiscard]] bool isDebuggerOpen() const noexcept { return _debuggerOpen; }
    // Times the debugger was opened.
    [[nodiscard]] int debuggerOpenCount() const noexcept { return _debuggerOpenCount; }

    // --- State, for the debugger screen and tests ---
    struct AdUnit {
        AdLoadState state = AdLoadState::Idle;
        double dueAt = 0;  // clock() at which the load or the retry wait ends
        int loads = 0;     // loads finished, with or without fill
        int impressions = 0;
    };
    struct Banner {
        BannerPosition position = BannerPosition::BottomCenter;
        engine::Color background = engine::Color::White();
        bool shown = false;
        double nextImpressionAt = 0;  // clock()
        int impressions = 0;
    };

private:
    struct Showing {
        bool active = false;
        std::string adUnitId;
        std::string placement;
        double shownAt = 0;  // clock() when it appeared
    };

public:
    [[nodiscard]] const std::map<std::string, AdUnit>& interstitialUnits() const noexcept {
        return _units;
    }
    [[nodiscard]] const std::map<std::string, Banner>& banners() const noexcept { return _banners; }
    // The SDK key as the debugger shows it.
    [[nodiscard]] std::string maskedSdkKey() const;
    // The last events, oldest first, each with its time in seconds since the network started.
    [[nodiscard]] const EventHistory& recentEvents() const noexcept { return _events; }
    // Seconds the network has run (unscaled).
    [[nodiscard]] double clock() const noexcept { return _clock; }

    // Advances the network by `seconds` and delivers what became due. The frame step calls it.
    void Step(float seconds);

private:
    // Adds an event, the parts joined, to the recent ones.
    void Record(std::initializer_list<std::string_view> parts);
    void Deliver(std::function<void()> callback);
    void BeginLoad(const std::string& adUnitId, AdUnit& unit);
    void FinishLoad(const std::string& adUnitId, AdUnit& unit);
    void FailShow(const std::string& adUnitId, DisplayError code, std::string message,
                  const std::string& placement);
    void EndShow();
    [[nodiscard]] AdInfo Info(const std::string& adUnitId, const char* format, float cpm,
                              const std::string& placement) const;
    // Whether frames reach a display (not the null render back end).
    [[nodiscard]] bool HasDisplay() const;
    // Registers the immediate-mode screen that draws the banner, interstitial and debugger.
    void EnsureScreen();
    // Tells the pointer system whether a full-screen screen covers the game.
    void UpdateCover();
    // Immediate-mode drawing (MediationScreens.cpp).
    void DrawScreens();
    // Whether the screens have anything to show this frame.
    [[nodiscard]] bool ScreensShowing() const;
    void DrawBanner();
    void DrawInterstitial();
    void DrawDebugger();

    engine::World& _world;
    NetworkSettings _settings;
    std::mt19937_64 _random;
    SdkState _state = SdkState::NotInitialized;
    std::string _sdkKey;
    double _initializedAt = 0;  // clock() at which initialising ends
    double _clock = 0;

    std::vector<InitializedCallback> _initialized;
    std::vector<AdCallback> _interstitialRevenue;
    std::vector<AdCallback> _bannerRevenue;
    std::vector<AdCallback> _interstitialHidden;
    std::vector<DisplayFailedCallback> _interstitialDisplayFailed;

    std::map<std::string, AdUnit> _units;
    std::map<std::string, Banner> _banners;
    Showing _showing;
    bool _debuggerOpen = false;
    int _debuggerOpenCount = 0;
    bool _screenAdded = false;

    std::vector<std::function<void()>> _pending;
    std::vector<std::function<void()>> _delivering;
    EventHistory _events;
};

}  // namespace sdk::mediation
