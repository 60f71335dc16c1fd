#pragma once
// This game's ad and attribution identifiers. The values are build settings, read from the
// settings file "Harlune/AdKeys" (assets/Resources/Harlune/AdKeys.json), which AdKeys.json in the
// data directory replaces as a whole when it exists. A file that cannot be read is logged and
// its identifiers are empty, which switches the features that need them off.
#include <memory>
#include <string>

#include "engine/assets/Resources.h"
#include "src/Kit/Ads/AdKeys.h"

// The settings file's document type: {"type": "AdKeySettings", "fields": {"MediationSdkKey": ...}}.
class AdKeySettings final : public engine::SettingsAsset {
public:
    ENGINE_SETTINGS_ASSET(AdKeySettings)

    // The resource path of the shipped file and the name of the data directory's override.
    static constexpr const char* kResourcePath = "Harlune/AdKeys";
    static constexpr const char* kOverrideFileName = "AdKeys.json";

    void VisitFields(engine::FieldVisitor& visitor) override;

    std::string mediationSdkKey;
    std::string mediationInterstitialAdUnitId;
    std::string mediationRewardedAdUnitId;
    std::string mediationBannerAdUnitId;
    std::string attributionAppToken;
    std::string attributionEngagementEventToken;
    std::string attributionLevelStartEventToken;
    std::string attributionLevelEndEventToken;
    std::string attributionLevelLoopEventToken;
    std::string attributionSessionStartEventToken;
};

class AdKeysXXX final : public Harlune::AdKeys {
public:
    // Reads the settings file (the override in the data directory first).
    AdKeysXXX();

    [[nodiscard]] std::optional<std::string> MediationSdkKey() const override;
    [[nodiscard]] std::optional<std::string> MediationInterstitialAdUnitId() const override;
    [[nodiscard]] std::optional<std::string> MediationRewardedAdUnitId() const override;
    [[nodiscard]] std::optional<std::string> MediationBannerAdUnitId() const override;
    [[nodiscard]] std::optional<std::string> AttributionAppToken() const override;
    [[nodiscard]] std::optional<std::string> AttributionEngagementEventToken() const override;
    [[nodiscard]] std::optional<std::string> AttributionLevelStartEventToken() const override;
    [[nodiscard]] std::optional<std::string> AttributionLevelEndEventToken() const override;
    [[nodiscard]] std::optional<std::string> AttributionLevelLoopEventToken() const override;
    [[nodiscard]] std::optional<std::string> AttributionSessionStartEventToken() const override;

private:
    std::shared_ptr<const AdKeySettings> _settings;
};

// Registers the settings file's type and AdKeysXXX as the program's AdKeys subclass. The game
// calls it once at start-up, before the ad wrapper starts.
void RegisterAdKeysXXX();
