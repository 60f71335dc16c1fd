#pragma once
// The ad and attribution SDKs' per-game identifiers. The kit holds none of them: AdKeys returns
// none for every one, and Instantiate() creates the game's subclass, found in the program's list
// of AdKeys subclasses (RegisterDerivative, called at start-up) without the kit naming it.
// Users treat none and "" alike: the feature that needs the value is skipped.
#include <memory>
#include <optional>
#include <string>

#include "src/Kit/Ads/DerivedTypes.h"

namespace Harlune {

class AdKeys {
public:
    static constexpr const char* kTypeName = "AdKeys";

    AdKeys() = default;
    virtual ~AdKeys() = default;

    [[nodiscard]] virtual std::optional<std::string> MediationSdkKey() const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<std::string> MediationInterstitialAdUnitId() const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<std::string> MediationRewardedAdUnitId() const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<std::string> MediationBannerAdUnitId() const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<std::string> AttributionAppToken() const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<std::string> AttributionEngagementEventToken() const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<std::string> AttributionLevelStartEventToken() const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<std::string> AttributionLevelEndEventToken() const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<std::string> AttributionLevelLoopEventToken() const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<std::string> AttributionSessionStartEventToken() const {
        return std::nullopt;
    }

    // A new object of the first registered subclass, or a plain AdKeys (with an error logged:
    // "AdKeys の派生クラスが見当たりません。") when none is registered. Every call makes a new one.
    [[nodiscard]] static std::unique_ptr<AdKeys> Instantiate();

    // Adds T to the program's AdKeys subclasses; the game calls it once at start-up.
    template <class T>
    static void RegisterDerivative() {
        DerivedTypes<AdKeys>::Register<T>();
    }

private:
    template <class B>
    [[nodiscard]] static std::unique_ptr<B> InstantiateDerivative();
};

// Whether an identifier is usable: neither none nor empty.
[[nodiscard]] inline bool HasValue(const std::optional<std::string>& value) {
    return value && !value->empty();
}

}  // namespace Harlune
