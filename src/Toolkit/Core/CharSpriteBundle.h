#pragma once
// Sprites by character: the pictures sprite number labels draw, one per digit or number suffix.
#include <array>
#include <string_view>

#include "engine/render/Sprite.h"
#include "engine/ui/TextSprites.h"
#include "src/Toolkit/Core/ObjectBundle.h"

namespace Olvarn {

// The suffixes of the power-of-two short form of numbers (1024 -> "1k"), by thousands: none,
// then k, M, G, T, P, E.
inline constexpr std::array<std::string_view, 7> kNumberSuffixes{"", "k", "M", "G", "T", "P", "E"};

// Also the pictures of rich-text <sprite name="X"> tags: a one-character name is the sprite kept
// under that character, a longer one the first sprite of that asset name.
class CharSpriteBundle final : public ObjectBundle<char, engine::Sprite>,
                               public engine::TextSpriteSource {
public:
    ENGINE_SETTINGS_ASSET(CharSpriteBundle)

    // The command that runs NumberBundle, and where an editor makes new bundles.
    static constexpr std::string_view kNumberBundleLabel = "Setup Number Bundle";
    static constexpr std::string_view kMenuEntry = "Sprite Bundle";
    static constexpr std::string_view kDefaultFileName = "SpriteBundle";

    // Replaces the content with the keys '0' to '9' and then the first character of each
    // non-empty number suffix, in that order, all without a sprite (a key already present is
    // not added again).
    void NumberBundle();

    [[nodiscard]] std::shared_ptr<engine::Sprite> FindTextSprite(
        std::string_view name) const override;
    void ListCommands(engine::CommandList& commands) override {
        commands(kNumberBundleLabel, [this] { NumberBundle(); });
    }
};

}  // namespace Olvarn
