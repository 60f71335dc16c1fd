#pragma once
// Settings files of the outside-service stand-ins: a shipped settings asset under
// assets/Resources, which a file of the same form in the data directory replaces as a whole.
#include <memory>
#include <string_view>

#include "engine/assets/Resources.h"

namespace sdk {

// The data directory's `overrideFileName` read as a settings asset of type T, else the shipped
// resource at `resourcePath`; nullptr when neither exists. The asset's path() names where it came
// from (the override's file path). InvalidArgumentError names the file
// that is broken or holds another type.
[[nodiscard]] std::shared_ptr<engine::SettingsAsset> ReadServiceSettings(
    std::string_view resourcePath, std::string_view overrideFileName, std::string_view typeName);

template <class T>
[[nodiscard]] std::shared_ptr<T> ReadServiceSettings(std::string_view resourcePath,
                                                     std::string_view overrideFileName) {
    engine::SettingsAssetTypes::Register<T>();
    return std::static_pointer_cast<T>(
        ReadServiceSettings(resourcePath, overrideFileName, T::kTypeName));
}

}  // namespace sdk
