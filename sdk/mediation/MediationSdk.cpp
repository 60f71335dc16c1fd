/*
 * Simulates an ad network inside one world, on a clock of its own that a frame step in the Input
 * phase advances. Calls such as Initialize and LoadInterstitial set a state and a due time, and
 * Step makes the change once _clock reaches it. One seeded generator decides load times, fills and
 * display failures, so the order of draws affects the outcome. Subscribers are not called
 * directly: Deliver queues their callbacks and Step runs them at its end. An interstitial can be
 * shown only after initialisation and a filled load.
 */
#include "sdk/mediation/MediationSdk.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Errors.h"
#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/ImmediateGui.h"
#include "sdk/common/Secret.h"
#include "sdk/common/ServiceSettings.h"

namespace sdk::mediation {
namespace {

constexpr const char* kInterstitial = "interstitial";
constexpr const char* kBanner = "banner";

struct RangeCheck {
    std::string_view source;

    void operator()(const char* name, double value, double min, double max) const {
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // rejected as well.
        if (!(value >= min && value <= max)) {
            throw engine::InvalidArgumentError(engine::Str("network settings '", source,
                                                           "': ", name, ": expected a value in [",
                                                           min, ", ", max, "], got ", value));
        }
    }
};

}  // namespace

void NetworkSettings::VisitFields(engine::FieldVisitor& v) {
    v("seed", seed);
    v("networkName", networkName);
    v("initializeSeconds", initializeSeconds);
    v("loadSecondsMin", loadSecondsMin);
    v("loadSecondsMax", loadSecondsMax);
    v("fillRate", fillRate);
    v("noFillRetrySeconds", noFillRetrySeconds);
    v("displayFailureRate", displayFailureRate);
    v("interstitialCpm", interstitialCpm);
    v("bannerCpm", bannerCpm);
    v("bannerRefreshSeconds", bannerRefreshSeconds);
    v("countdownSeconds", countdownSeconds);
    v("headlessCloseSeconds", headlessCloseSeconds);
    v("eventHistory", eventHistory);
}

void NetworkSettings::Validate(std::string_view source) const {
    constexpr double kLong = 24 * 3600;
    const RangeCheck check{source};
    check("initializeSeconds", initializeSeconds, 0, kLong);
    check("loadSecondsMin", loadSecondsMin, 0, kLong);
    // The lower bound is the minimum just checked, so BeginLoad never hands a reversed range to
    // its distribution: a minimum of 2 with a maximum of 1 throws here.
    check("loadSecondsMax", loadSecondsMax, loadSecondsMin, kLong);
    // This and displayFailureRate are used as probabilities by std::bernoulli_distribution, which
    // requires values from 0 to 1.
    check("fillRate", fillRate, 0, 1);
    check("noFillRetrySeconds", noFillRetrySeconds, 0, kLong);
    check("displayFailureRate", displayFailureRate, 0, 1);
    check("interstitialCpm", interstitialCpm, 0, 1e6);
    check("bannerCpm", bannerCpm, 0, 1e6);
    check("bannerRefreshSeconds", bannerRefreshSeconds, 0.001, kLong);
    check("countdownSeconds", countdownSeconds, 0, kLong);
    check("headlessCloseSeconds", headlessCloseSeconds, 0, kLong);
    // At least 1, so the cast to std::size_t for SetCapacity cannot meet a negative number.
    check("eventHistory", eventHistory, 1, 100000);
}

NetworkSettings LoadNetworkSettings() {
    try {
        auto asset = ReadServiceSettings<LocalAdNetworkSettings>(
            LocalAdNetworkSettings::kResourcePath, LocalAdNetworkSettings::kOverrideFileName);
        if (!asset) {
            engine::LogWarning(engine::Str("MediationSdk: no LocalAdNetworkSettings at resource '",
                                           LocalAdNetworkSettings::kResourcePath,
                                           "'; using the defaults"));
            return {};
        }
        // Runs inside the try, so one value out of range is handled like a broken file: the error
        // is logged and all fields go back to their defaults, not just the bad one.
        asset->settings.Validate(asset->path());
        return asset->settings;
    } catch (const std::exception& error) {
        engine::LogError(
            engine::Str("MediationSdk: ", error.what(), "; using the default settings"));
        return {};
    }
}

// The words also complete log lines, such as "already initialising" in Initialize, so they have to
// read well there.
const char* SdkStateName(SdkState state) noexcept {
    switch (state) {
        case SdkState::NotInitialized:
            return "not initialised";
        case SdkState::Initializing:
            return "initialising";
        case SdkState::Initialized:
            return "initialised";
    }
    return "?";
}

const char* AdLoadStateName(AdLoadState state) noexcept {
    switch (state) {
        case AdLoadState::Idle:
            return "idle";
        case AdLoadState::WaitingForSdk:
            return "waiting for the SDK";
        case AdLoadState::Loading:
            return "loading";
        case AdLoadState::Ready:
            return "ready";
        case AdLoadState::RetryWait:
            return "no fill, retrying";
    }
    return "?";
}

// Members are initialised in the order of their declaration, so _settings has to be declared ahead
// of _random, which takes its seed from it.
MediationSdk::MediationSdk(engine::World& world)
    : _world(world),
      _settings(LoadNetworkSettings()),
      _random(static_cast<std::uint64_t>(_settings.seed)) {
    _events.SetCapacity(static_cast<std::size_t>(_settings.eventHistory));
    // Unscaled time keeps loads, countdowns and banner refreshes running while the game is paused
    // or slowed. The step holds this, so it must not run after the object is gone.
    world.AddFrameStep(engine::FramePhase::Input,
                       [this] { Step(_world.time().unscaledDeltaTime); });
}

MediationSdk::~MediationSdk() = default;

// Restarts the random sequence from the new seed. The clock and the due times already set stay as
// they are, so a load under way still ends when it was going to. The values must already lie
// within Validate's ranges.
void MediationSdk::Configure(const NetworkSettings& settings) {
    _settings = settings;
    _random.seed(static_cast<std::uint64_t>(settings.seed));
    _events.SetCapacity(static_cast<std::size_t>(_settings.eventHistory));
}

// The list is read once, in the step that completes initialisation, so a callback added after that
// step is not called.
void MediationSdk::SubscribeInitialized(InitializedCallback callback) {
    _initialized.push_back(std::move(callback));
}
void MediationSdk::SubscribeInterstitialRevenuePaid(AdCallback callback) {
    _interstitialRevenue.push_back(std::move(callback));
}
void MediationSdk::SubscribeRewardedRevenuePaid(AdCallback callback) {
    (void)callback;  // nothing will ever call it
}
void MediationSdk::SubscribeBannerRevenuePaid(AdCallback callback) {
    _bannerRevenue.push_back(std::move(callback));
}
void MediationSdk::SubscribeInterstitialHidden(AdCallback callback) {
    _interstitialHidden.push_back(std::move(callback));
}
void MediationSdk::SubscribeInterstitialDisplayFailed(DisplayFailedCallback callback) {
    _interstitialDisplayFailed.push_back(std::move(callback));
}

void MediationSdk::SetSdkKey(std::string key) {
    _sdkKey = std::move(key);
    // The masked key is a temporary that lives to the end of this statement, which is enough
    // because Add copies the parts into its own line.
    Record({"SDK key set (", maskedSdkKey(), ")"});
}

std::string MediationSdk::maskedSdkKey() const {
    return MaskSecret(_sdkKey);
}

// Only starts the wait; Step completes it. Even with initializeSeconds at 0 the state changes in
// the next step, not within this call.
void MediationSdk::Initialize() {
    if (_sdkKey.empty()) {
        engine::LogWarning("MediationSdk.Initialize: no SDK key was set; not initialising");
        return;
    }
    if (_state != SdkState::NotInitialized) {
        engine::LogWarning(engine::Str("MediationSdk.Initialize: already ", SdkStateName(_state)));
        return;
    }
    _state = SdkState::Initializing;
    _initializedAt = _clock + _settings.initializeSeconds;
    Record({"initialising"});
}

void MediationSdk::LoadInterstitial(const std::string& adUnitId) {
    if (adUnitId.empty()) {
        engine::LogWarning("MediationSdk.LoadInterstitial: empty ad unit id");
        return;
    }
    // The first request for an id creates its entry. The reference remains valid while other units
    // are added only if the map keeps its elements in place.
    AdUnit& unit = _units[adUnitId];
    // A load starts only from Idle, so a unit has at most one load, ready ad or retry at a time,
    // and repeated requests do no more than leave a line in the history.
    if (unit.state != AdLoadState::Idle) {
        Record({"interstitial ", MaskSecret(adUnitId), ": load ignored, already ",
                AdLoadStateName(unit.state)});
        return;
    }
    if (!isInitialized()) {
        // Step starts the load of units in this state as soon as initialisation completes, so the
        // caller need not ask again.
        unit.state = AdLoadState::WaitingForSdk;
        Record({"interstitial ", MaskSecret(adUnitId), ": load waits for initialisation"});
        return;
    }
    BeginLoad(adUnitId, unit);
}

bool MediationSdk::IsInterstitialReady(const std::string& adUnitId) const {
    // find rather than operator[], so asking about an unknown id does not create a unit.
    auto it = _units.find(adUnitId);
    return isInitialized() && it != _units.end() && it->second.state == AdLoadState::Ready;
}

// The refusals come before anything is changed, so a unit whose ad is ready keeps it when the show
// is refused, for example because another interstitial is showing. Every refusal is reported
// through FailShow.
void MediationSdk::ShowInterstitial(const std::string& adUnitId, const std::string& placement,
                                    const std::string& customData) {
    (void)customData;  // the local network has no server to pass it to
    if (!isInitialized()) {
        FailShow(adUnitId, DisplayError::NotInitialized, "the SDK is not initialised", placement);
        return;
    }
    if (_showing.active) {
        FailShow(adUnitId, DisplayError::AlreadyShowing, "another interstitial is showing",
                 placement);
        return;
    }
    auto it = _units.find(adUnitId);
    if (it == _units.end() || it->second.state != AdLoadState::Ready) {
        FailShow(adUnitId, DisplayError::NotReady, "no interstitial is ready for this unit",
                 placement);
        return;
    }
    AdUnit& unit = it->second;
    unit.state = AdLoadState::Idle;  // a shown or failed ad is spent either way
    // Drawn only once all the checks have passed, so a refused show uses up no random number and
    // does not shift later results.
    if (std::bernoulli_distribution(_settings.displayFailureRate)(_random)) {
        FailShow(adUnitId, DisplayError::NetworkFailure, "the ad network failed to display the ad",
                 placement);
        return;
    }
    ++unit.impressions;
    _showing = Showing{true, adUnitId, placement, _clock};
    EnsureScreen();
    UpdateCover();
    Record({"interstitial ", MaskSecret(adUnitId), ": shown"});
    const AdInfo info = Info(adUnitId, kInterstitial, _settings.interstitialCpm, placement);
    // Revenue is reported when the ad is shown; closing it leads only to the hidden callbacks.
    for (const AdCallback& callback : _interstitialRevenue) {
        // The lambda owns copies of the callback, id and info, because it runs later, when the
        // locals here are gone.
        Deliver([callback, adUnitId, info] { callback(adUnitId, info); });
    }
}

// Shown at 10 with a countdown of 5, an ad has 3 s left when the clock stands at 12. The result is
// also 0 when nothing is showing, so a caller that acts on 0 must check _showing.active too.
float MediationSdk::closeCountdown() const noexcept {
    if (!_showing.active) return 0;
    const double left = _showing.shownAt + _settings.countdownSeconds - _clock;
    return left > 0 ? static_cast<float>(left) : 0.f;
}

bool MediationSdk::CloseInterstitial() {
    if (!_showing.active || closeCountdown() > 0) return false;
    EndShow();
    return true;
}

void MediationSdk::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    if (adUnitId.empty()) {
        engine::LogWarning("MediationSdk.CreateBanner: empty ad unit id");
        return;
    }
    // Creating an existing banner again only moves it; its shown flag and impressions are kept.
    _banners[adUnitId].position = position;
    Record({"banner ", MaskSecret(adUnitId), ": created"});
}

void MediationSdk::SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color) {
    auto it = _banners.find(adUnitId);
    if (it == _banners.end()) {
        engine::LogWarning(engine::Str("MediationSdk.SetBannerBackgroundColor: banner ",
                                       MaskSecret(adUnitId), " was not created"));
        return;
    }
    it->second.background = color;
}

void MediationSdk::ShowBanner(const std::string& adUnitId) {
    auto it = _banners.find(adUnitId);
    if (it == _banners.end()) {
        engine::LogWarning(engine::Str("MediationSdk.ShowBanner: banner ", MaskSecret(adUnitId),
                                       " was not created"));
        return;
    }
    // Going on for a banner already shown would reset nextImpressionAt and count an extra
    // impression before the refresh is due.
    if (it->second.shown) return;
    it->second.shown = true;
    // Due at once, so the first impression is counted in the next step after initialisation rather
    // than a whole refresh interval later.
    it->second.nextImpressionAt = _clock;
    EnsureScreen();
    Record({"banner ", MaskSecret(adUnitId), ": shown"});
}

void MediationSdk::ShowMediationDebugger() {
    _debuggerOpen = true;
    ++_debuggerOpenCount;
    EnsureScreen();
    UpdateCover();
    Record({"mediation debugger opened"});
}

void MediationSdk::CloseMediationDebugger() {
    _debuggerOpen = false;
    // An interstitial may still be active underneath, so the cover is worked out anew instead of
    // being switched off.
    UpdateCover();
}

// The area lies in the top left of the safe area, with y running upwards. max().y is the top edge,
// so margin and height are both subtracted to reach the button's lower edge. Drawing converts it
// to ImGui's direction in CloseArea.
engine::Rect MediationSdk::CloseButtonArea(engine::Vec2 screenSize) noexcept {
    const engine::Rect safe = engine::Screen::SafeAreaWithin(screenSize);
    const float dp = engine::Screen::density();
    return {safe.x + kCloseButtonMargin * dp,
            safe.max().y - (kCloseButtonMargin + kCloseButtonHeight) * dp, kCloseButtonWidth * dp,
            kCloseButtonHeight * dp};
}

engine::Rect MediationSdk::BannerArea(engine::Vec2 screenSize, BannerPosition position) noexcept {
    const engine::Rect safe = engine::Screen::SafeAreaWithin(screenSize);
    const float dp = engine::Screen::density();
    // On a narrow screen the banner shrinks to the safe width. Otherwise it is centred: 640 wide
    // in a safe width of 1000 leaves 180 on either side.
    const engine::Vec2 size{std::min(safe.width, kBannerWidth * dp), kBannerHeight * dp};
    const float y = position == BannerPosition::BottomCenter ? safe.y : safe.max().y - size.y;
    return {safe.x + (safe.width - size.x) * 0.5f, y, size.x, size.y};
}

// Has to follow each change of _showing or _debuggerOpen, since it passes on the value
// coversGame() has at that moment. The this pointer identifies who is covering.
void MediationSdk::UpdateCover() {
    _world.System<engine::PointerSystem>().SetCovered(this, coversGame());
}

// The order matters: initialisation comes first so that waiting units can start, then loads, the
// interstitial and banners, and delivery last, so what happens in this step reaches subscribers
// before it ends.
void MediationSdk::Step(float seconds) {
    _clock += seconds;
    if (_state == SdkState::Initializing) {
        if (_clock >= _initializedAt) {
            _state = SdkState::Initialized;
            Record({"initialised"});
            for (const InitializedCallback& callback : _initialized) Deliver(callback);
            for (auto& [id, unit] : _units) {
                if (unit.state == AdLoadState::WaitingForSdk) BeginLoad(id, unit);
            }
        }
    }
    for (auto& [id, unit] : _units) {
        if (unit.state != AdLoadState::Loading && unit.state != AdLoadState::RetryWait) continue;
        // A load begun just above can already be due here when the load time is 0, and then
        // finishes in the same step.
        if (_clock < unit.dueAt) continue;
        if (unit.state == AdLoadState::Loading) {
            FinishLoad(id, unit);
        } else {
            BeginLoad(id, unit);
        }
    }
    if (_showing.active) {
        // Nobody can see it, let alone press its close button: close it as a viewer would.
        if (!HasDisplay() && _clock >= _showing.shownAt + _settings.headlessCloseSeconds) EndShow();
    }
    if (isInitialized()) {
        for (auto& [id, banner] : _banners) {
            if (!banner.shown) continue;
            if (_clock < banner.nextImpressionAt) continue;
            // Counted from now rather than from the missed due time, so a long frame yields one
            // impression, not a burst: due at 10, refreshed every 30 and reached at 25, the next
            // one is at 55.
            banner.nextImpressionAt = _clock + _settings.bannerRefreshSeconds;
            ++banner.impressions;
            const AdInfo info = Info(id, kBanner, _settings.bannerCpm, {});
            for (const AdCallback& callback : _bannerRevenue) {
                Deliver([callback, adUnitId = id, info] { callback(adUnitId, info); });
            }
        }
    }
    // Callbacks may call back into the network; what they cause is delivered next step.
    _delivering.swap(_pending);
    // Deliver appends to _pending, so a callback that triggers another one does not change the
    // list being walked here.
    for (const auto& callback : _delivering) {
        engine::GuardedCall(nullptr, callback);
    }
    // Without this the next swap would hand the finished callbacks back to _pending, and they
    // would run again.
    _delivering.clear();
}

void MediationSdk::Record(std::initializer_list<std::string_view> parts) {
    _events.Add(_clock, parts);
}

void MediationSdk::Deliver(std::function<void()> callback) {
    _pending.push_back(std::move(callback));
}

// Used for first loads and for retries. With limits of 1 and 3 and the clock at 10, the load is
// due between 11 and 13.
void MediationSdk::BeginLoad(const std::string& adUnitId, AdUnit& unit) {
    unit.state = AdLoadState::Loading;
    unit.dueAt = _clock + std::uniform_real_distribution<double>(_settings.loadSecondsMin,
                                                                 _settings.loadSecondsMax)(_random);
    Record({"interstitial ", MaskSecret(adUnitId), ": loading"});
}

void MediationSdk::FinishLoad(const std::string& adUnitId, AdUnit& unit) {
    ++unit.loads;
    // One draw per finished load: a fill rate of 1 succeeds each time, 0 never does.
    if (std::bernoulli_distribution(_settings.fillRate)(_random)) {
        unit.state = AdLoadState::Ready;
        Record({"interstitial ", MaskSecret(adUnitId), ": loaded"});
    } else {
        // Nobody asks again after a no-fill, so the network keeps trying in the background.
        unit.state = AdLoadState::RetryWait;
        // When this time comes, Step calls BeginLoad again, so a retry takes a fresh load time and
        // a fresh fill draw.
        unit.dueAt = _clock + _settings.noFillRetrySeconds;
        Record({"interstitial ", MaskSecret(adUnitId), ": no fill"});
    }
}

void MediationSdk::FailShow(const std::string& adUnitId, DisplayError code, std::string message,
                            const std::string& placement) {
    // Has to come before the message is moved into the error below, which may leave it empty.
    Record({"interstitial ", MaskSecret(adUnitId), ": display failed: ", message});
    const ErrorInfo error{static_cast<int>(code), std::move(message)};
    // The price is 0 because nothing was displayed, so subscribers see no revenue for a failed
    // show.
    AdInfo info = Info(adUnitId, kInterstitial, 0, placement);
    for (const DisplayFailedCallback& callback : _interstitialDisplayFailed) {
        Deliver([callback, adUnitId, error, info] { callback(adUnitId, error, info); });
    }
}

void MediationSdk::EndShow() {
    // Copied before _showing is reset, since the info, the history line and the callbacks below
    // still need the id.
    const std::string adUnitId = _showing.adUnitId;
    const AdInfo info =
        Info(adUnitId, kInterstitial, _settings.interstitialCpm, _showing.placement);
    _showing = Showing{};
    UpdateCover();
    Record({"interstitial ", MaskSecret(adUnitId), ": hidden"});
    for (const AdCallback& callback : _interstitialHidden) {
        Deliver([callback, adUnitId, info] { callback(adUnitId, info); });
    }
}

bool MediationSdk::HasDisplay() const {
    auto* render = _world.FindSystem<engine::RenderSystem>();
    // A world without a render system counts as having no display, just like one whose back end is
    // named "null". Step then closes interstitials on its own.
    return render && std::string_view(render->backend().name()) != "null";
}

// One registration serves all screens: DrawScreens picks what to draw, so later shows need only
// change the state. It is put off until something is first shown.
void MediationSdk::EnsureScreen() {
    if (_screenAdded) return;
    _screenAdded = true;
    _world.System<engine::ImmediateGui>().AddScreen([this] { DrawScreens(); },
                                                    [this] { return ScreensShowing(); });
}

AdInfo MediationSdk::Info(const std::string& adUnitId, const char* format, float cpm,
                          const std::string& placement) const {
    // CPM is the price of a thousand impressions, so one impression at 12.50 brings 0.0125.
    return AdInfo{adUnitId, format, _settings.networkName, placement,
                  static_cast<double>(cpm) / 1000.0};
}

MediationService& MediationServiceOf(engine::World& world) {
    return world.System<MediationSdk>();
}

}  // namespace sdk::mediation
