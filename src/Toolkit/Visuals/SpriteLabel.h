#pragma once
// Text drawn with one sprite per character instead of a font: a row of UI images under `_root`
// (whose own layout places them), one per character that has a sprite in the bundle, reusing
// the images made before. Images are never destroyed: those a shorter text leaves over stay
// inactive in `_images`.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/Toolkit/Core/CharSpriteBundle.h"

namespace Olvarn {

class SpriteLabel final : public engine::Component {
public:
    ENGINE_COMPONENT(SpriteLabel)

    // Stores the text, then rebuilds.
    void UpdateImages(std::string text);
    // Rebuilds from the stored text (the editor command "Update Image"): every image goes
    // inactive; then per character with a sprite, in order, the first image inactive by its own
    // flag (or a new copy of `_prefab` under `_root`) is made active, given the sprite at its
    // native size times `_offsetSizeRatio`, and moved to the last place among its siblings.
    // Characters without a sprite are skipped (no image, no gap).
    void UpdateImages();

    [[nodiscard]] const std::string& text() const noexcept { return _text; }
    [[nodiscard]] const std::vector<engine::Handle<engine::Image>>& images() const noexcept {
        return _images;
    }

    void VisitFields(engine::FieldVisitor& v) override;
    void ListCommands(engine::CommandList& commands) override;

private:
    // The bundle's dictionary, built on first use (later changes to the bundle are not seen).
    [[nodiscard]] const std::unordered_map<char, std::shared_ptr<engine::Sprite>>& _dict();
    [[nodiscard]] engine::Image& TakeImage();

    std::shared_ptr<CharSpriteBundle> _bundle;
    engine::Handle<engine::RectTransform> _root;
    engine::Handle<engine::Image> _prefab;
    std::vector<engine::Handle<engine::Image>> _images;
    std::string _text;
    engine::Vec2 _offsetSizeRatio{1, 1};
    std::optional<std::unordered_map<char, std::shared_ptr<engine::Sprite>>> _dictInternal;
};

}  // namespace Olvarn
