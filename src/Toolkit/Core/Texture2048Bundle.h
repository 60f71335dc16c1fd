#pragma once
// Textures of the 2048-style prototype, looked up by texture name.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/render/Texture.h"

namespace Olvarn::Prototype {

class Texture2048Bundle final : public engine::SettingsAsset {
public:
    ENGINE_SETTINGS_ASSET(Texture2048Bundle)

    static constexpr std::string_view kMenuEntry = "2048/Texture Bundle";
    static constexpr std::string_view kDefaultFileName = "2048TextureBundle";

    // Texture name -> texture over _textures in order: the first of two that share a name wins;
    // empty slots are left out.
    [[nodiscard]] std::unordered_map<std::string, std::shared_ptr<engine::Texture>>
    BuildNameDictionary() const;
    [[nodiscard]] const std::vector<std::shared_ptr<engine::Texture>>& textures() const noexcept {
        return _textures;
    }

    void VisitFields(engine::FieldVisitor& visitor) override { visitor("_textures", _textures); }

private:
    std::vector<std::shared_ptr<engine::Texture>> _textures;
};

}  // namespace Olvarn::Prototype
