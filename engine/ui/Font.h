#pragma once
// A TrueType font, rasterised on demand into a shared glyph atlas texture (white, coverage in
// alpha). The atlas starts over when it fills up, so any amount of text can be drawn.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Glyph {
    Vec2 offset{0, 0};    // from the pen position to the bitmap's lower-left corner, pixels, y up
    Vec2 size{0, 0};      // bitmap size in pixels (0 for blanks)
    Vec4 uv{0, 0, 0, 0};  // atlas coordinates (u0, v0, u1, v1)
    float advance = 0;    // pen advance in pixels
};

class Font final : public Asset {
public:
    // Loads face `faceIndex` of a .ttf/.ttc/.otf file. InvalidArgumentError names the file when
    // it cannot be read or holds no such face.
    [[nodiscard]] static std::shared_ptr<Font> FromFile(const std::filesystem::path& file,
                                                        int faceIndex = 0);
    // The engine's default font (WenQuanYi Micro Hei, CJK-capable), loaded once.
    [[nodiscard]] static const std::shared_ptr<Font>& Default();
    ~Font() override;

    // The glyph of `codepoint` at `pixelSize` (line height in pixels), rasterised on first use;
    // nullptr when the font has no glyph for it. The pointer is valid until the next call.
    [[nodiscard]] const Glyph* GetGlyph(char32_t codepoint, int pixelSize);
    [[nodiscard]] float ascent(int pixelSize) const;
    [[nodiscard]] float descent(int pixelSize) const;  // negative: below the baseline
    [[nodiscard]] float lineHeight(int pixelSize) const;
    [[nodiscard]] bool HasGlyph(char32_t codepoint) const;
    // The atlas every glyph lives in. Its revision changes when glyphs are added; when it is
    // rebuilt, `atlasGeneration()` changes and earlier glyph coordinates are void.
    [[nodiscard]] const std::shared_ptr<Texture>& atlas() const noexcept { return _atlas; }
    [[nodiscard]] std::uint32_t atlasGeneration() const noexcept { return _generation; }

    [[nodiscard]] const char* assetKind() const noexcept override { return "Font"; }

    struct State;

private:
    explicit Font(std::unique_ptr<State> state);
    std::unique_ptr<State> _state;
    std::shared_ptr<Texture> _atlas;
    std::uint32_t _generation = 0;
};

}  // namespace engine
