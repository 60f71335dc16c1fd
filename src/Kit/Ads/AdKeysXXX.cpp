/*
 * Supplies the game's ad and attribution identifiers from one settings document. The constructor
 * picks the source once: a readable override in the data directory, else the shipped resource,
 * else an empty document. A broken override is logged and passed over as a whole, not merged with
 * the shipped values. The getters then read from that choice, so editing the override later
 * affects only objects constructed afterwards.
 */
#include "src/Kit/Ads/AdKeysXXX.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/DataFile.h"
#include "engine/assets/StoredSettings.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"

// IsKeyField walks this same list, so a field added here is also recognised when a broken file's
// error is located.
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

// Whether `name` is one of the key file's own fields.
bool IsKeyField(std::string_view name) {
    // Overriding the string form of Visit is enough, because each key field is a string. Once
    // found is true, later fields cannot undo the match.
    struct Finder final : engine::PassiveFieldVisitor {
        using PassiveFieldVisitor::Visit;
        std::string_view wanted;
        bool found = false;
        void Visit(std::string_view field, std::string&) override {
            found = found || field == wanted;
        }
    } finder;
    finder.wanted = name;
    // A throwaway document will do, since only the field names are compared and not their values.
    AdKeySettings().VisitFields(finder);
    return finder.found;
}

// Where a broken key file is wrong, in words that quote none of its text (the file holds the
// keys, and the parser's own messages quote what they read): a line and column, or one of our
// own field names.
std::string PlaceOf(const engine::DataFileError& error) {
    const engine::DataFilePlace& where = error.place();
    // A line of 0 or less counts as no position, and the field pointer is tried instead.
    if (where.line > 0) return engine::Str("line ", where.line, ", column ", where.column);
    constexpr std::string_view kFields = "/fields/";
    const std::string_view pointer = where.pointer;
    // The name after the prefix comes from the file, so it is repeated only when it equals a known
    // field: "/fields/MediationSdkKey" gives "field MediationSdkKey", while an unknown name falls
    // through to the neutral wording.
    if (pointer.starts_with(kFields) && IsKeyField(pointer.substr(kFields.size()))) {
        return engine::Str("field ", pointer.substr(kFields.size()));
    }
    return "a place not named here";
}

// The data directory's override, or nullptr when there is none or it is broken (logged).
std::shared_ptr<AdKeySettings> ReadOverride() {
    const std::filesystem::path file =
        engine::StoredSettings::DataDirectory() / AdKeySettings::kOverrideFileName;
    std::error_code error;
    // The error_code form reports failure without throwing, so a missing file or a failed lookup
    // returns quietly, with nothing logged.
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        engine::LogError(
            engine::Str("AdKeysXXX: cannot read '", file.string(), "'; using the shipped keys"));
        return nullptr;
    }
    try {
        auto asset = std::dynamic_pointer_cast<AdKeySettings>(
            engine::DataFile::ReadSettingsAsset(text.str(), file.string()));
        // The document was read but is of another settings type. The null pointer is still
        // returned below, which sends the constructor on to the shipped file.
        if (!asset) {
            engine::LogError(engine::Str("AdKeysXXX: '", file.string(), "' is not an ",
                                         AdKeySettings::kTypeName,
                                         " document; using the shipped keys"));
        }
        return asset;
    } catch (const engine::DataFileError& failure) {
        engine::LogError(
            engine::Str("AdKeysXXX: '", file.string(), "' is not a valid ",
                        AdKeySettings::kTypeName, " document (at ", PlaceOf(failure),
                        "; its text is not logged, as it holds keys); using the shipped keys"));
        return nullptr;
    } catch (const std::exception&) {
        // The exception's own message is left out here too, since it could quote key text.
        engine::LogError(engine::Str("AdKeysXXX: '", file.string(), "' cannot be read as ",
                                     AdKeySettings::kTypeName, "; using the shipped keys"));
        return nullptr;
    }
}

}  // namespace

AdKeysXXX::AdKeysXXX() {
    _settings = ReadOverride();
    // A missing and a broken override both arrive as nullptr, so either one leads to the shipped
    // resource.
    if (!_settings)
        _settings = engine::Resources::Load<AdKeySettings>(AdKeySettings::kResourcePath);
    if (!_settings) {
        engine::LogError(engine::Str("AdKeysXXX: no ", AdKeySettings::kTypeName, " at resource '",
                                     AdKeySettings::kResourcePath, "'; every key is empty"));
        // Keeps _settings non-null after construction, which is what lets the getters dereference
        // it unchecked.
        _settings = std::make_shared<AdKeySettings>();
    }
}

// Like the other getters, this wraps the stored string even when it is empty, so an unset key
// arrives as "" and not as none; HasValue rejects both.
std::optional<std::string> AdKeysXXX::MediationSdkKey() const {
    return _settings->mediationSdkKey;
}
std::optional<std::string> AdKeysXXX::MediationInterstitialAdUnitId() const {
    return _settings->mediationInterstitialAdUnitId;
}
std::optional<std::string> AdKeysXXX::MediationRewardedAdUnitId() const {
    return _settings->mediationRewardedAdUnitId;
}
std::optional<std::string> AdKeysXXX::MediationBannerAdUnitId() const {
    return _settings->mediationBannerAdUnitId;
}
std::optional<std::string> AdKeysXXX::AttributionAppToken() const {
    return _settings->attributionAppToken;
}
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

// Only a factory is stored for AdKeysXXX, so no key file is read until AdKeys::Instantiate
// constructs the object.
void RegisterAdKeysXXX() {
    engine::SettingsAssetTypes::Register<AdKeySettings>();
    Harlune::AdKeys::RegisterDerivative<AdKeysXXX>();
}
