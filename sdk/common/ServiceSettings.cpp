/*
 * Loads a settings document, preferring an override file in the data directory to the resource,
 * and checks its type whichever one supplied it. A resource that does not load yields null, while
 * a document of another type throws.
 */
#include "sdk/common/ServiceSettings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/DataFile.h"
#include "engine/assets/StoredSettings.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace sdk {

std::shared_ptr<engine::SettingsAsset> ReadServiceSettings(std::string_view resourcePath,
                                                           std::string_view overrideFileName,
                                                           std::string_view typeName) {
    const std::filesystem::path file =
        engine::StoredSettings::DataDirectory() / std::string(overrideFileName);
    std::error_code error;
    std::shared_ptr<engine::SettingsAsset> asset;
    std::string source;
    // With the error_code overload a failed check does not throw; it counts as no override, and
    // the resource is used.
    if (std::filesystem::is_regular_file(file, error)) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        source = file.string();
        asset = engine::DataFile::ReadSettingsAsset(text.str(), source);
        asset->SetPath(source);
    } else {
        source = resourcePath;
        asset = engine::Resources::Load<engine::SettingsAsset>(std::string(resourcePath));
        // Returning here keeps this case apart from the error below, which a null asset from the
        // override would raise.
        if (!asset) return nullptr;
    }
    if (!asset || typeName != asset->typeName()) {
        throw engine::InvalidArgumentError(
            engine::Str("settings '", source, "': not a ", typeName, " document"));
    }
    return asset;
}

}  // namespace sdk
