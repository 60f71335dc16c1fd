/*
 * Fills a sprite bundle with the keys a number label needs, finds sprites for text by name, builds
 * a texture lookup by asset name, and registers both bundle types as settings assets.
 */
#include "src/Toolkit/Core/CharSpriteBundle.h"
#include "src/Toolkit/Core/Texture2048Bundle.h"
#include "src/Toolkit/Core/ToolkitCoreTypes.h"
#include "src/Toolkit/Core/UtilsCollections.h"

namespace Olvarn {

void CharSpriteBundle::NumberBundle() {
    Dictionary numbers;
    for (char digit = '0'; digit <= '9'; ++digit)
        Utils::TryAdd(numbers, digit, std::shared_ptr<engine::Sprite>());
    for (const std::string_view suffix : kNumberSuffixes) {
        // Calling front() on an empty view is undefined, so an empty suffix is skipped.
        if (!suffix.empty())
            Utils::TryAdd(numbers, suffix.front(), std::shared_ptr<engine::Sprite>());
    }
    // The new set is built aside and moved in last, so the old content stays until it is complete.
    _dict = std::move(numbers);
}

std::shared_ptr<engine::Sprite> CharSpriteBundle::FindTextSprite(std::string_view name) const {
    std::shared_ptr<engine::Sprite> sprite;
    // A one-character name that is not a key falls through to the search by asset name, which
    // skips empty entries.
    if (name.size() == 1 && _dict.TryGetValue(name.front(), sprite)) return sprite;
    for (const std::shared_ptr<engine::Sprite>& candidate : *this) {
        if (candidate && candidate->name() == name) return candidate;
    }
    return nullptr;
}

void RegisterToolkitCoreTypes() {
    engine::SettingsAssetTypes::Register<CharSpriteBundle>();
    engine::SettingsAssetTypes::Register<Prototype::Texture2048Bundle>();
}

}  // namespace Olvarn

namespace Olvarn::Prototype {

std::unordered_map<std::string, std::shared_ptr<engine::Texture>>
Texture2048Bundle::BuildNameDictionary() const {
    return BuildAssetNameDictionary(_textures);
}

}  // namespace Olvarn::Prototype
