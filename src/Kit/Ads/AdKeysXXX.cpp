#include "src/Kit/Ads/AdKeysXXX.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/DataFile.h"
#include "engine/assets/StoredSettings.h"
#include "engine/core/Log.h"

void AdKeySettings::VisitFields(engine::FieldVisitor& v) {
    v("MediationSdkKey", mediationSdkKey);
    v("MediationInterstitialAdUnitId", mediationInterstitialAdUnitId);
    v("MediationRewardedAdUnitId", mediationRewardedAdUnitId);
    v("MediationBannerAdUnitId", mediationBannerAdUnitId);
    v("AttributionAppToken", attributionAppToken);
    v("AttributionEngagementEventToken", attributionEngagementEventToken);
    v("AttributionLevelStartEventToken", attributionLevelStartEventToken);
    v("AttributionLevelEndEventToken", attributionLevelEndEventToken);
    v("AttributionLevelLoopEventToken", attributionLevelLoopEventToken);
    v("AttributionSessionStartEventToken", attributionSessionStartEventToken);
}

namespace {

// The data directory's override, or nullptr when there is none or it is broken (logged).
std::shared_ptr<AdKeySettings> ReadOverride() {
    const std::filesystem::path file =
        engine::StoredSettings::DataDirectory() / AdKeySettings::kOverrideFileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        engine::LogError(engine::Str("AdKeysXXX: cannot read '", file.string(), "'; using the shipped keys"));
        return nullptr;
    }
    try {
        auto asset = std::dynamic_pointer_cast<AdKeySettings>(
            engine::DataFile::ReadSettingsAsset(text.str(), file.string()));
        if (!asset) {
            engine::LogError(engine::Str("AdKeysXXX: '", file.string(), "' is not an ", AdKeySettings::kTypeName,
                                         " document; using the shipped keys"));
        }
        return asset;
    } catch (const std::exception& failure) {
        engine::LogError(engine::Str("AdKeysXXX: ", failure.what(), "; using the shipped keys"));
        return nullptr;
    }
}

}  // namespace

AdKeysXXX::AdKeysXXX() {
    _settings = ReadOverride();
    if (!_settings) _settings = engine::Resources::Load<AdKeySettings>(AdKeySettings::kResourcePath);
    if (!_settings) {
        engine::LogError(engine::Str("AdKeysXXX: no ", AdKeySettings::kTypeName, " at resource '",
                                     AdKeySettings::kResourcePath, "'; every key is empty"));
        _settings = std::make_shared<AdKeySettings>();
    }
}

std::optional<std::string> AdKeysXXX::MediationSdkKey() const { return _settings->mediationSdkKey; }
std::optional<std::string> AdKeysXXX::MediationInterstitialAdUnitId() const {
    return _settings->mediationInterstitialAdUnitId;
}
std::optional<std::string> AdKeysXXX::MediationRewardedAdUnitId() const {
    return _settings->mediationRewardedAdUnitId;
}
std::optional<std::string> AdKeysXXX::MediationBannerAdUnitId() const {
    return _settings->mediationBannerAdUnitId;
}
std::optional<std::string> AdKeysXXX::AttributionAppToken() const { return _settings->attributionAppToken; }
std::optional<std::string> AdKeysXXX::AttributionEngagementEventToken() const {
    return _settings->attributionEngagementEventToken;
}
std::optional<std::string> AdKeysXXX::AttributionLevelStartEventToken() const {
    return _settings->attributionLevelStartEventToken;
}
std::optional<std::string> AdKeysXXX::AttributionLevelEndEventToken() const {
    return _settings->attributionLevelEndEventToken;
}
std::optional<std::string> AdKeysXXX::AttributionLevelLoopEventToken() const {
    return _settings->attributionLevelLoopEventToken;
}
std::optional<std::string> AdKeysXXX::AttributionSessionStartEventToken() const {
    return _settings->attributionSessionStartEventToken;
}

void RegisterAdKeysXXX() {
    engine::SettingsAssetTypes::Register<AdKeySettings>();
    Harlune::AdKeys::RegisterDerivative<AdKeysXXX>();
}
