/*
 * Connects the game to the mediation and attribution services. A start sequence, run once by the
 * first frame or by an earlier level event, creates the keys, hooks up the callbacks and starts
 * the services. Frame updates then show the banner, time the engagement events and watch for the
 * debugger gesture. An interstitial goes round a loop: a coroutine shows a loaded one and waits on
 * _playingInterstitial, and the hidden or display-failed callback requests the next ad and clears
 * that flag.
 */
#include "src/Kit/Ads/ScalabilityAdWrapper.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "sdk/services/AttributionService.h"
#include "sdk/services/MediationService.h"
#include "src/Kit/Ads/HiddenCommand.h"

namespace Harlune {
namespace {

std::string ValueOrEmpty(const std::optional<std::string>& value) {
    return value.value_or(std::string());
}

}  // namespace

void ScalabilityAdWrapper::VisitFields(engine::FieldVisitor& v) {
    v("hiddenCommand", _hiddenCommand);
    v("engagementEventInterval", _engagementEventInterval);
    v("showInterstitial", _showInterstitial);
    // This field name keeps its leading underscore, unlike the others, and data files have to
    // spell it that way.
    v("_openMediationDebugger", _openMediationDebugger,
      {.heading = "画面の四隅10秒長押しでデバッグを表示"});
}

sdk::mediation::MediationService& ScalabilityAdWrapper::mediation() const {
    return sdk::mediation::MediationServiceOf(world());
}

const AdKeys& ScalabilityAdWrapper::keys() const {
    // Only a start sequence that failed (no hiddenCommand) leaves it unset.
    if (!_adKeys)
        throw engine::NullReferenceError(
            "ScalabilityAdWrapper: its start sequence failed; no ad keys");
    return *_adKeys;
}

sdk::attribution::AttributionService& ScalabilityAdWrapper::attribution() const {
    return sdk::attribution::AttributionServiceOf(world());
}

void ScalabilityAdWrapper::EnsureStarted() {
    if (_startCalled) return;
    // Set before the work because SendAttributionEvent, called at the end, enters this method
    // again and would otherwise recurse without end. It also means a start that throws is not
    // tried a second time.
    _startCalled = true;

    // The SDKs keep these callbacks for the whole run; the handle turns them off if the wrapper
    // is ever destroyed.
    const engine::Handle<ScalabilityAdWrapper> self(this);
    // This precedes the creation of the keys, so without a hiddenCommand the sequence stops here
    // and _adKeys stays unset, the state that keys() and OnFrame check for.
    _hiddenCommand->SetOnMatch([self] {
        if (auto* wrapper = self.get()) wrapper->OnHiddenCommandMatch();
    });
    _adKeys = AdKeys::Instantiate();

    sdk::mediation::MediationService& ads = mediation();
    if (!HasValue(keys().MediationSdkKey())) {
        // With no key there is no initialization to wait for, so the flag is raised at once and
        // OnHiddenCommandMatch is not held back.
        _mediationSdkInitComplete = true;
        engine::LogError("No Mediation SDK Key. Iniialization Skipped.");
    } else {
        _mediationSdkInitComplete = false;
        // Subscribing comes before Initialize, so a completion reported early cannot be missed.
        ads.SubscribeInitialized([self] {
            if (auto* wrapper = self.get()) wrapper->OnMediationSdkInitialized();
        });
        const auto revenue = [self](const std::string& adUnitId,
                                    const sdk::mediation::AdInfo& info) {
            if (auto* wrapper = self.get()) wrapper->OnRevenuePaid(adUnitId, info);
        };
        ads.SubscribeInterstitialRevenuePaid(revenue);
        ads.SubscribeRewardedRevenuePaid(revenue);
        ads.SubscribeBannerRevenuePaid(revenue);
        ads.SetSdkKey(*keys().MediationSdkKey());
        ads.Initialize();
    }

    const std::optional<std::string> interstitialUnit = keys().MediationInterstitialAdUnitId();
    if (_showInterstitial && HasValue(interstitialUnit)) {
        // Both outcomes of a show must be hooked up, since each ends in OnInterstitialEnd, which
        // releases the waiting coroutine.
        ads.SubscribeInterstitialHidden(
            [self](const std::string& adUnitId, const sdk::mediation::AdInfo& info) {
                if (auto* wrapper = self.get()) wrapper->OnInterstitialHidden(adUnitId, info);
            });
        ads.SubscribeInterstitialDisplayFailed([self](const std::string& adUnitId,
                                                      const sdk::mediation::ErrorInfo& error,
                                                      const sdk::mediation::AdInfo& info) {
            if (auto* wrapper = self.get())
                wrapper->OnInterstitialDisplayFailed(adUnitId, error, info);
        });
        ads.LoadInterstitial(*interstitialUnit);
    }

    // Without a banner unit there is nothing to create, and UpdateBanner then leaves at its first
    // check every frame.
    if (!HasValue(keys().MediationBannerAdUnitId())) _bannerInitComplete = true;

    // Attribution is started before the session event below, the first one sent. A missing app
    // token is passed as "".
    attribution().Start(
        {ValueOrEmpty(keys().AttributionAppToken()), sdk::attribution::Environment::Production});
    SendAttributionEvent(keys().AttributionSessionStartEventToken());
}

void ScalabilityAdWrapper::OnLevelStart() {
    // SendAttributionEvent also ensures the start, but its argument is evaluated first, and keys()
    // throws while _adKeys is unset. A level that begins before the first frame therefore needs
    // this call.
    EnsureStarted();
    SendAttributionEvent(keys().AttributionLevelStartEventToken());
}

void ScalabilityAdWrapper::OnLevelEnd(bool justLooped) {
    EnsureStarted();
    SendAttributionEvent(keys().AttributionLevelEndEventToken());
    // The loop event comes on top of the end event: a level end with justLooped true sends both,
    // in that order.
    if (justLooped) SendAttributionEvent(keys().AttributionLevelLoopEventToken());
}

void ScalabilityAdWrapper::SendAttributionEvent(const std::optional<std::string>& token) {
    EnsureStarted();
    if (!HasValue(token)) return;
    attribution().TrackEvent(*token);
}

engine::Routine ScalabilityAdWrapper::CoShowInterstitial() {
    // The coroutine takes a handle as its parameter, so its frame holds that handle across frames
    // and not a bare this pointer.
    return ShowInterstitialRoutine(this);
}

engine::Routine ScalabilityAdWrapper::ShowInterstitialRoutine(
    engine::Handle<ScalabilityAdWrapper> self) {
    self->EnsureStarted();
    if (!self->_showInterstitial) {
        throw engine::InvalidOperationError(
            "ScalabiliryAdWrapper.CoShowInterstitial: enable 'showInterstitial' flag.");
    }
    sdk::mediation::MediationService& ads = self->mediation();
    const std::string unit = ValueOrEmpty(self->keys().MediationInterstitialAdUnitId());
    // If no ad is ready the flag is left alone, and the loop below ends at once unless another
    // show is still playing; the caller goes on without an ad.
    if (ads.isInitialized() && ads.IsInterstitialReady(unit)) {
        // Raised before the call, so that a callback arriving during ShowInterstitial can clear
        // it. Set afterwards, it would overwrite that and the loop would wait on.
        self->_playingInterstitial = true;
        ads.ShowInterstitial(unit);
    }
    while (self->_playingInterstitial) co_await engine::NextFrame{};
}

void ScalabilityAdWrapper::OnMediationSdkInitialized() {
    _mediationSdkInitComplete = true;
}

void ScalabilityAdWrapper::OnRevenuePaid(const std::string& adUnitId,
                                         const sdk::mediation::AdInfo& info) {
    (void)adUnitId;  // the ad information names the unit that earned it
    sdk::attribution::AdRevenue revenue;
    revenue.source = "mediation_sdk";
    revenue.revenue = info.revenue;
    // The amount is forwarded unconverted under this fixed currency code.
    revenue.currency = "USD";
    revenue.network = info.networkName;
    revenue.unit = info.adUnitId;
    revenue.placement = info.placement;
    attribution().TrackAdRevenue(revenue);
}

void ScalabilityAdWrapper::OnInterstitialHidden(const std::string& adUnitId,
                                                const sdk::mediation::AdInfo& info) {
    (void)adUnitId;
    (void)info;
    OnInterstitialEnd();
}

void ScalabilityAdWrapper::OnInterstitialDisplayFailed(const std::string& adUnitId,
                                                       const sdk::mediation::ErrorInfo& error,
                                                       const sdk::mediation::AdInfo& info) {
    (void)adUnitId;
    (void)error;
    (void)info;
    OnInterstitialEnd();
}

void ScalabilityAdWrapper::OnInterstitialEnd() {
    // The next ad is requested after a failed display as well as a normal close, so a later show
    // has one to use. Clearing the flag then lets the coroutine finish on its next check.
    mediation().LoadInterstitial(ValueOrEmpty(keys().MediationInterstitialAdUnitId()));
    _playingInterstitial = false;
}

void ScalabilityAdWrapper::OnHiddenCommandMatch() {
    // A match made before initialization completes is dropped, not remembered, and the pattern has
    // to be entered again.
    if (_mediationSdkInitComplete) mediation().ShowMediationDebugger();
}

void ScalabilityAdWrapper::OnFirstFrame() {
    EnsureStarted();
}

void ScalabilityAdWrapper::OnFrame() {
    // A start sequence that failed (and said so once) leaves no keys: what needs them is skipped,
    // and the four-corner hold still opens the debugger.
    if (_adKeys) UpdateBanner();
    UpdateEngagement();
    UpdateDebuggerGesture();
}

void ScalabilityAdWrapper::UpdateBanner() {
    if (_bannerInitComplete) return;
    sdk::mediation::MediationService& ads = mediation();
    const std::optional<std::string> banner = keys().MediationBannerAdUnitId();
    // Initialization finishes at an unknown time, so this is polled each frame until the service
    // is ready.
    if (!ads.isInitialized() || !HasValue(banner)) return;
    // Marks the banner as done, so it is created a single time.
    _bannerInitComplete = true;
    ads.CreateBanner(*banner, sdk::mediation::BannerPosition::BottomCenter);
    ads.SetBannerBackgroundColor(*banner, engine::Color{1, 1, 1, 0.8f});
    ads.ShowBanner(*banner);
}

void ScalabilityAdWrapper::UpdateEngagement() {
    _time += world().time().deltaTime;
    if (_time >= _engagementEventInterval) {
        if (_adKeys) SendAttributionEvent(_adKeys->AttributionEngagementEventToken());
        // Subtracting keeps the remainder instead of restarting at 0. With an interval of 30 and
        // _time at 65, one event goes out and 35 is left; the next frame sends another and leaves
        // about 5. At most one event is sent per frame, and an interval of 0 sends one every
        // frame.
        _time -= _engagementEventInterval;
    }
}

void ScalabilityAdWrapper::UpdateDebuggerGesture() {
    if (!_openMediationDebugger) return;
    if (!engine::Input::FourCornersTouched()) {
        // Lifting any corner discards the time gathered so far, so the hold must be unbroken.
        _debuggerTime = 0;
        return;
    }
    _debuggerTime += world().time().deltaTime;
    if (_debuggerTime > kDebuggerHoldSeconds) {
        // Starting again from 0 keeps the debugger from being requested every frame; fingers left
        // in place request it again after another full hold.
        _debuggerTime = 0;
        mediation().ShowMediationDebugger();
    }
}

}  // namespace Harlune
