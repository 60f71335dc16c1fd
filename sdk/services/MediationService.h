#pragma once
// The ad mediation service as the game's ad kit sees it: start, interstitials, a banner, the
// service's own debugging screen and revenue callbacks. The kit knows only this interface; the
// implementation is the one the build links (here the local network of sdk/mediation).
//
// Every callback is delivered on the main thread, never inside the call that caused it.
#include <functional>
#include <string>

#include "engine/core/Fwd.h"
#include "engine/core/Math.h"

namespace sdk::mediation {

// What the service passes with impression callbacks.
struct AdInfo {
    std::string adUnitId;
    std::string format;  // "interstitial", "rewarded" or "banner"
    std::string networkName;
    std::string placement;  // "" when the show named none
    double revenue = 0;     // US dollars earned by this impression
};

struct ErrorInfo {
    int code = 0;
    std::string message;
};

// Error codes of display-failed callbacks.
enum class DisplayError : int {
    NotInitialized = -1,
    NotReady = -2,
    AlreadyShowing = -3,
    NetworkFailure = -4,  // the network failed to show a ready ad
};

enum class BannerPosition { TopCenter, BottomCenter };

class MediationService {
public:
    using InitializedCallback = std::function<void()>;
    using AdCallback = std::function<void(const std::string& adUnitId, const AdInfo& info)>;
    using DisplayFailedCallback = std::function<void(const std::string& adUnitId,
                                                     const ErrorInfo& error, const AdInfo& info)>;

    virtual ~MediationService() = default;

    // --- Subscriptions: every callback subscribed is called, in subscription order. ---
    // Called once, when the service has finished initialising.
    virtual void SubscribeInitialized(InitializedCallback callback) = 0;
    // Called for every paid impression of that format.
    virtual void SubscribeInterstitialRevenuePaid(AdCallback callback) = 0;
    virtual void SubscribeRewardedRevenuePaid(AdCallback callback) = 0;
    virtual void SubscribeBannerRevenuePaid(AdCallback callback) = 0;
    // Called when a shown interstitial is closed.
    virtual void SubscribeInterstitialHidden(AdCallback callback) = 0;
    // Called when a show request fails.
    virtual void SubscribeInterstitialDisplayFailed(DisplayFailedCallback callback) = 0;

    // --- Start ---
    virtual void SetSdkKey(std::string key) = 0;
    // Completes asynchronously and reports through the initialised callbacks.
    virtual void Initialize() = 0;
    // True once the service can serve ads.
    [[nodiscard]] virtual bool isInitialized() const noexcept = 0;

    // --- Interstitials ---
    // Prepares one interstitial for the unit in the background.
    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    // True when a loaded interstitial of the unit can be shown now.
    [[nodiscard]] virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    // Shows the unit's ready ad; every call ends in exactly one interstitial-hidden or one
    // interstitial-display-failed callback.
    virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {},
                                  const std::string& customData = {}) = 0;

    // --- Banners ---
    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;

    // Opens the service's own debugging screen.
    virtual void ShowMediationDebugger() = 0;
};

// The world's mediation service, made on first use.
[[nodiscard]] MediationService& MediationServiceOf(engine::World& world);

}  // namespace sdk::mediation
