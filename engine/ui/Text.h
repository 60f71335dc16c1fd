#pragma once
// A UI text label drawn with a TrueType font (by default one with CJK glyphs, so "关卡 1" shows).
// UTF-8 text; "\n" breaks lines; with rich text on, <color=#RRGGBB[AA]>...</color> and
// <size=N>...</size> change colour and size, <sprite name="X"> draws the sprite X of the label's
// sprite asset inline (a line's ascent high, in its own colours), and <b>, <i> tags are accepted
// and drawn plain. Characters the font lacks are skipped.
#include <memory>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/ui/Font.h"
#include "engine/ui/Fwd.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text final : public Graphic {
public:
    ENGINE_COMPONENT(Text)

    [[nodiscard]] const std::string& text() const noexcept { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    // Pixel height of a line of text (before the canvas's scale factor); at least 1.
    [[nodiscard]] int fontSize() const noexcept { return _fontSize; }
    void SetFontSize(int size);
    [[nodiscard]] TextAnchor alignment() const noexcept { return _alignment; }
    void SetAlignment(TextAnchor alignment) noexcept { _alignment = alignment; }
    [[nodiscard]] float lineSpacing() const noexcept { return _lineSpacing; }
    void SetLineSpacing(float spacing) noexcept { _lineSpacing = spacing; }
    [[nodiscard]] bool supportRichText() const noexcept { return _richText; }
    void SetSupportRichText(bool rich) noexcept { _richText = rich; }
    // The font it draws with; Font::Default() unless set.
    [[nodiscard]] const std::shared_ptr<Font>& font();
    void SetFont(std::shared_ptr<Font> font) { _font = std::move(font); }
    // The saved data asset <sprite> tags draw from; it must be a TextSpriteSource, else the tags
    // show as text.
    [[nodiscard]] const std::shared_ptr<SettingsAsset>& spriteAsset() const noexcept {
        return _spriteAsset;
    }
    void SetSpriteAsset(std::shared_ptr<SettingsAsset> asset) { _spriteAsset = std::move(asset); }

    // Width and height the text needs, in canvas units.
    [[nodiscard]] Vec2 preferredSize();

    void Draw(RenderFrame& frame) override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    [[nodiscard]] const TextSpriteSource* spriteSource() const;

    std::string _text;
    int _fontSize = 14;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    float _lineSpacing = 1.f;
    bool _richText = true;
    std::shared_ptr<Font> _font;
    std::shared_ptr<SettingsAsset> _spriteAsset;
};

}  // namespace engine
