/*
 * Rasterises glyphs with stb_truetype the first time a codepoint and size are asked for, and
 * caches their metrics and atlas coordinates. Loading maps the file, picks a face and reads its
 * vertical metrics in font units, which are scaled per size on request. New bitmaps are packed in
 * rows into the alpha channel of one fixed-size texture. When no room is left, cache and atlas are
 * wiped together and the generation is raised, so holders of old coordinates must compare it and
 * ask again.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/MappedFile.h"

namespace engine {
namespace {

constexpr int kAtlasSize = 1024;
// Empty texels kept between neighbouring glyphs and along the atlas edge, so that filtered
// sampling does not pick up a neighbour's coverage.
constexpr int kPadding = 1;
constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

}  // namespace

struct Font::State {
    // Mapped, not read: a CJK font is megabytes, of which a game's text touches a few pages.
    std::unique_ptr<MappedFile> file;
    // Points into the mapped bytes instead of copying them, so the mapping must live as long as
    // this does.
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    std::unordered_map<std::uint64_t, Glyph> glyphs;
    std::vector<unsigned char> bitmap;
    int penX = kPadding, penY = kPadding, shelfHeight = 0;  // shelf packing, top rows first

    [[nodiscard]] float Scale(int pixelSize) const {
        // Scales so that ascent minus descent spans pixelSize; the line gap comes on top of that.
        return stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelSize));
    }
};

Font::Font(std::unique_ptr<State> state)
    : _state(std::move(state)),
      _atlas(std::make_shared<Texture>(kAtlasSize, kAtlasSize,
                                       std::vector<std::uint8_t>(kAtlasSize * kAtlasSize * 4, 0))) {
    // White everywhere; glyph coverage goes into alpha.
    auto& pixels = _atlas->mutablePixels();
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    _atlas->SetWrap(TextureWrap::Clamp);
}

Font::~Font() = default;

std::shared_ptr<Font> Font::FromFile(const std::filesystem::path& file, int faceIndex) {
    auto state = std::make_unique<State>();
    try {
        state->file = std::make_unique<MappedFile>(file);
    } catch (const InvalidArgumentError& error) {
        throw InvalidArgumentError(Str("Font: ", error.what()));
    }
    const std::span<const unsigned char> bytes = state->file->bytes();
    // stb_truetype trusts the tables it is pointed at: too short a file is no font at all.
    constexpr std::size_t kSmallestFont = 12;
    const int offset =
        bytes.size() < kSmallestFont ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), faceIndex);
    if (offset < 0 || !stbtt_InitFont(&state->info, bytes.data(), offset)) {
        throw InvalidArgumentError(
            Str("Font: '", file.string(), "' has no usable face ", faceIndex));
    }
    stbtt_GetFontVMetrics(&state->info, &state->ascent, &state->descent, &state->lineGap);
    // The constructor is private, which rules out make_shared. Moving the unique_ptr leaves the
    // State where it is, so the pointers in its font info stay good.
    auto font = std::shared_ptr<Font>(new Font(std::move(state)));
    font->SetPath(file.string());
    return font;
}

const std::shared_ptr<Font>& Font::Default() {
    // Initialised once, failure included: after a failed load every later call returns the same
    // null pointer without trying or logging again.
    static const std::shared_ptr<Font> font = [] {
        try {
            return FromFile(kDefaultFontFile);
        } catch (const std::exception& error) {
            LogError(Str("Font::Default: ", error.what(),
                         " (install fonts-wqy-microhei); text will not show"));
            return std::shared_ptr<Font>();
        }
    }();
    return font;
}

bool Font::HasGlyph(char32_t codepoint) const {
    return stbtt_FindGlyphIndex(&_state->info, static_cast<int>(codepoint)) != 0;
}

float Font::ascent(int pixelSize) const {
    return static_cast<float>(_state->ascent) * _state->Scale(pixelSize);
}
float Font::descent(int pixelSize) const {
    return static_cast<float>(_state->descent) * _state->Scale(pixelSize);
}
float Font::lineHeight(int pixelSize) const {
    // The descent is negative, so subtracting it adds the part below the baseline.
    return static_cast<float>(_state->ascent - _state->descent + _state->lineGap) *
           _state->Scale(pixelSize);
}

const Glyph* Font::GetGlyph(char32_t codepoint, int pixelSize) {
    State& s = *_state;
    // The key is built from the clamped size, so every request above 512 shares the 512 entry.
    pixelSize = std::clamp(pixelSize, 1, kAtlasSize / 2);
    // The size is at most 512 and fits the low 16 bits, so keys cannot collide: 'A' (65) at size
    // 20 gives 65 * 65536 + 20 = 4259860.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(codepoint) << 16) | static_cast<std::uint64_t>(pixelSize);
    if (auto found = s.glyphs.find(key); found != s.glyphs.end()) return &found->second;
    const int index = stbtt_FindGlyphIndex(&s.info, static_cast<int>(codepoint));
    // Index 0 is the font's missing-glyph entry. A space passes even then, so that it still yields
    // an advance.
    if (index == 0 && codepoint != U' ') return nullptr;

    const float scale = s.Scale(pixelSize);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&s.info, index, &advance, &bearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box is relative to the pen with y running down, so y0 is the top edge and is negative
    // above the baseline.
    stbtt_GetGlyphBitmapBox(&s.info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    Glyph glyph;
    glyph.advance = static_cast<float>(advance) * scale;
    // Blanks take no atlas room; they are cached with their advance and a zero size.
    if (w > 0 && h > 0) {
        // Next shelf when the row is full; a full atlas starts over (earlier glyphs are void).
        if (s.penX + w + kPadding > kAtlasSize) {
            s.penX = kPadding;
            s.penY += s.shelfHeight + kPadding;
            s.shelfHeight = 0;
        }
        if (s.penY + h + kPadding > kAtlasSize) {
            // Cache entries and pixels go together, since a surviving entry would point at texels
            // that new glyphs overwrite. Only alpha is cleared, as the colour stays white.
            s.glyphs.clear();
            s.penX = s.penY = kPadding;
            s.shelfHeight = 0;
            auto& pixels = _atlas->mutablePixels();
            for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
            ++_generation;
        }
        s.bitmap.assign(static_cast<std::size_t>(w * h), 0);
        stbtt_MakeGlyphBitmap(&s.info, s.bitmap.data(), w, h, w, scale, scale, index);
        auto& pixels = _atlas->mutablePixels();
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                const auto at = (static_cast<std::size_t>(s.penY + row) * kAtlasSize +
                                 static_cast<std::size_t>(s.penX + col)) *
                                    4 +
                                3;
                pixels[at] = s.bitmap[static_cast<std::size_t>(row * w + col)];
            }
        }
        _atlas->MarkChanged();
        constexpr auto kSize = static_cast<float>(kAtlasSize);
        // Atlas rows run top first while v runs up.
        glyph.uv = {
            static_cast<float>(s.penX) / kSize, 1.f - static_cast<float>(s.penY + h) / kSize,
            static_cast<float>(s.penX + w) / kSize, 1.f - static_cast<float>(s.penY) / kSize};
        // Flips to y up: a box from y0 = -15 to y1 = 3 is 18 tall and its lower edge lies at -3.
        glyph.offset = {static_cast<float>(x0), static_cast<float>(-y1)};
        glyph.size = {static_cast<float>(w), static_cast<float>(h)};
        s.penX += w + kPadding;
        // The tallest glyph of the row decides where the next row starts.
        s.shelfHeight = std::max(s.shelfHeight, h);
    }
    // Map elements keep their address when the table grows, so only the wipe above invalidates a
    // returned pointer.
    return &s.glyphs.emplace(key, glyph).first->second;
}

}  // namespace engine
