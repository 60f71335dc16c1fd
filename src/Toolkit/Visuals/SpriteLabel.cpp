/*
 * Turns a string into a row of pooled UI images. Both overloads end in the same rebuild, which
 * first frees the whole pool by deactivating it and then takes one image per drawable character.
 * The active flag is the only record of which images are in use, so hiding has to come before
 * taking.
 */
#include "src/Toolkit/Visuals/SpriteLabel.h"

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace Olvarn {

void SpriteLabel::UpdateImages(std::string text) {
    _text = std::move(text);
    UpdateImages();
}

const std::unordered_map<char, std::shared_ptr<engine::Sprite>>& SpriteLabel::_dict() {
    if (!_dictInternal) {
        if (!_bundle)
            throw engine::NullReferenceError("SpriteLabel '" + sceneObject().name() +
                                             "': no bundle");
        _dictInternal = _bundle->BuildDictionary();
    }
    return *_dictInternal;
}

// The caller must activate the result before the next call; a still inactive image would be handed
// out again.
engine::Image& SpriteLabel::TakeImage() {
    for (const auto& image : _images) {
        if (!image->sceneObject().activeSelf()) return *image;
    }
    engine::Image& copy = world().Instantiate(*_prefab, &_root->transform());
    _images.emplace_back(&copy);
    return copy;
}

void SpriteLabel::UpdateImages() {
    for (const auto& image : _images) image->sceneObject().SetActive(false);
    const auto& sprites = _dict();
    for (const char character : _text) {
        const auto found = sprites.find(character);
        if (found == sprites.end() || !found->second) continue;
        engine::Image& image = TakeImage();
        image.sceneObject().SetActive(true);
        image.SetSprite(found->second);
        const engine::Vec2 size = found->second->nativeSize() * _offsetSizeRatio;
        engine::RectTransform& rect = image.rectTransform();
        rect.SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal, size.x);
        rect.SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, size.y);
        // Reused images can stand in any sibling order; sending each to the end in turn leaves the
        // active ones in text order.
        image.transform().SetAsLastSibling();
    }
}

void SpriteLabel::VisitFields(engine::FieldVisitor& v) {
    v("_bundle", _bundle);
    v("_root", _root);
    v("_prefab", _prefab);
    v("_images", _images);
    v("_text", _text);
    v("_offsetSizeRatio", _offsetSizeRatio);
}

void SpriteLabel::ListCommands(engine::CommandList& commands) {
    commands("Update Image", [this] { UpdateImages(); });
}

}  // namespace Olvarn
