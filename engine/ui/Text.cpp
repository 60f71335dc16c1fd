/*
 * Turns a string with optional style and sprite tags into textured quads for a UI label. Layout()
 * walks the text once and fills two lists, the placed glyphs and the metrics of each line;
 * preferredSize() needs only the lines, while Draw() aligns them in the rectangle and emits the
 * glyphs. Glyphs are rasterised at their on-screen pixel size and scaled back to canvas units. The
 * lists are shared by all labels on a thread, so their contents hold only until the next layout
 * there.
 */
#include "engine/ui/Text.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextSprites.h"

namespace engine {
namespace {

// Decodes one UTF-8 character at `i` and moves past it; a malformed byte reads as U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    // Needs `i` inside the text, which the loop in Layout() ensures.
    const unsigned char lead = byte(i);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    // Length 0 means a stray continuation byte or an invalid lead; a sequence cut off by the end
    // of the text is treated the same way.
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return U'\uFFFD';
    }
    // The mask strips the length bits from the lead: E2 82 AC keeps 0x2, then takes six bits from
    // each following byte to reach 0x20AC.
    char32_t code = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next >> 6) != 0x2) {
            // Only the lead is skipped, so the byte that broke the sequence is read afresh: E2 41
            // yields U+FFFD and then 'A'.
            ++i;
            return U'\uFFFD';
        }
        code = (code << 6) | static_cast<char32_t>(next & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return code;
}

bool ParseHexColor(std::string_view hex, Color& out) {
    if (hex.size() != 6 && hex.size() != 8) return false;
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t c = 0; c < hex.size() / 2; ++c) {
        int value = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            const char ch = hex[c * 2 + k];
            const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                       : -1;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        channels[c] = static_cast<float>(value) / 255.f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// One level of the style stack: an opening tag pushes a full copy of the top with one value
// changed, so a size tag inside a colour tag keeps the colour.
struct Style {
    Color color;
    float size;
};

// The tag starting at `i` (a '<'), without its angle brackets; `end` is just past its '>'.
std::optional<std::string_view> TagAt(std::string_view text, std::size_t i, std::size_t& end) {
    const std::size_t close = text.find('>', i);
    // Without a closing bracket there is no tag, and the '<' is drawn like any other character.
    if (close == std::string_view::npos) return std::nullopt;
    end = close + 1;
    return text.substr(i + 1, close - i - 1);
}

// The name of a <sprite name="X"> (or name=X) tag; nullopt for any other tag.
std::optional<std::string_view> SpriteTagName(std::string_view tag) {
    constexpr std::string_view kPrefix = "sprite name=";
    if (!tag.starts_with(kPrefix)) return std::nullopt;
    std::string_view name = tag.substr(kPrefix.size());
    // Quotes are stripped only as a pair; a name that is empty afterwards makes the whole tag
    // ordinary text.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (name.empty()) return std::nullopt;
    return name;
}

// Applies a style tag; false when it is not one, so it is drawn.
bool ApplyStyleTag(std::string_view tag, std::vector<Style>& styles) {
    Style top = styles.back();
    if (tag.starts_with("color=#")) {
        Color color;
        if (!ParseHexColor(tag.substr(7), color)) return false;
        top.color = color;
        styles.push_back(top);
    } else if (tag.starts_with("size=")) {
        const std::string_view digits = tag.substr(5);
        // At most four digits are let through, so the conversion below can neither throw nor
        // overflow.
        if (digits.empty() || digits.size() > 4 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return false;
        }
        top.size = static_cast<float>(std::stoi(std::string(digits)));
        styles.push_back(top);
    } else if (tag == "/color" || tag == "/size") {
        // The label's own style at the bottom is never popped, because Layout() reads the top
        // without checking. A surplus closing tag is swallowed, not drawn.
        if (styles.size() > 1) styles.pop_back();
    } else if (tag != "b" && tag != "/b" && tag != "i" && tag != "/i") {
        return false;
    }
    return true;
}

// A glyph or inline sprite placed on its line. penX counts canvas units from the line's left edge,
// which is known only in Draw(), once the line's width is final.
struct PlacedGlyph {
    Glyph glyph;
    float scale;  // canvas units per raster pixel
    float penX;
    int line;
    Color color;
    const Texture* texture;  // a sprite's; nullptr for the font's atlas
};
// Measures of one line in canvas units. The height includes the line spacing factor, the ascent
// does not.
struct LineInfo {
    float width = 0, ascent = 0, height = 0;
};

// Lays out `text`; returns false when the font's atlas was rebuilt meanwhile (lay out again).
bool Layout(Font& font, std::string_view text, bool rich, const TextSpriteSource* sprites,
            float fontSize, float lineSpacing, Color color, float pixelsPerUnit,
            std::vector<PlacedGlyph>& placed, std::vector<LineInfo>& lines) {
    static std::vector<Style> styles;
    placed.clear();
    lines.assign(1, {});
    // Tag colours replace the label's colour; the label's alpha fades every run.
    styles.assign(1, {{color.r, color.g, color.b, 1.f}, fontSize});
    const std::uint32_t generation = font.atlasGeneration();
    auto lineMetrics = [&](float size) {
        // Rasters have whole pixel sizes, and the factor below undoes the rounding: size 20 at
        // 1.53 pixels per unit rasterises at 31, and 20 / 31 scales it back. The minimum of 1
        // prevents a division by zero.
        const int raster = std::max(1, static_cast<int>(std::lround(size * pixelsPerUnit)));
        const float k = size / static_cast<float>(raster);
        LineInfo& line = lines.back();
        // Taking the maximum lets the tallest run set the line's measures, whatever the order of
        // runs.
        line.ascent = std::max(line.ascent, font.ascent(raster) * k);
        line.height = std::max(line.height, font.lineHeight(raster) * k * lineSpacing);
    };
    // Gives the line the label's own height before any glyph, so empty text still measures one
    // line high.
    lineMetrics(fontSize);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t tagEnd = 0;
        if (const auto tag = rich && text[i] == '<' ? TagAt(text, i, tagEnd) : std::nullopt) {
            if (const auto name = SpriteTagName(*tag)) {
                // An unknown sprite name, or no source at all, falls through to the character code
                // below, which shows the tag as typed.
                if (const std::shared_ptr<Sprite> sprite =
                        sprites ? sprites->FindTextSprite(*name) : nullptr) {
                    // A line's ascent high, standing on the baseline, in the sprite's own colours.
                    const float size = styles.back().size;
                    lineMetrics(size);
                    const int raster =
                        std::max(1, static_cast<int>(std::lround(size * pixelsPerUnit)));
                    const float height = font.ascent(raster) * size / static_cast<float>(raster);
                    const Vec2 native = sprite->nativeSize();
                    Glyph picture;
                    // Keeps the sprite's proportions: a 64 by 32 sprite at an ascent of 16 becomes
                    // 32 by 16. Without a native height it is drawn square.
                    picture.size = {native.y > 0 ? height * native.x / native.y : height, height};
                    picture.uv = sprite->uvRect();
                    picture.advance = picture.size.x;
                    // The scale is 1 because the size is already in canvas units; the white tint
                    // leaves the sprite's colours alone while the label's alpha still fades it.
                    placed.push_back({picture,
                                      1.f,
                                      lines.back().width,
                                      static_cast<int>(lines.size() - 1),
                                      {1, 1, 1, color.a},
                                      sprite->texture().get()});
                    lines.back().width += picture.advance;
                    i = tagEnd;
                    continue;
                }
            } else if (ApplyStyleTag(*tag, styles)) {
                i = tagEnd;
                continue;
            }
        }
        const char32_t code = DecodeUtf8(text, i);
        const Style& style = styles.back();
        if (code == U'\n') {
            lines.push_back({});
            // A new line starts from the label's size, not the open tag's; the style stack itself
            // carries on across the break.
            lineMetrics(fontSize);
            continue;
        }
        const int raster = std::max(1, static_cast<int>(std::lround(style.size * pixelsPerUnit)));
        const float k = style.size / static_cast<float>(raster);
        const Glyph* glyph = font.GetGlyph(code, raster);
        // A character without a glyph takes no room and does not raise the line.
        if (!glyph) continue;
        lineMetrics(style.size);
        Color c = style.color;
        // The base style has alpha 1, so the label's alpha counts once: a run at 0.5 in a label at
        // 0.5 comes out at 0.25.
        c.a *= color.a;
        placed.push_back(
            {*glyph, k, lines.back().width, static_cast<int>(lines.size() - 1), c, nullptr});
        lines.back().width += glyph->advance * k;
    }
    // After a rebuild, glyphs placed earlier may hold coordinates into the former atlas, so the
    // callers run the layout a second time.
    return font.atlasGeneration() == generation;
}

thread_local std::vector<PlacedGlyph> tPlaced;
thread_local std::vector<LineInfo> tLines;

}  // namespace

void Text::SetFontSize(int size) {
    if (size < 1) throw InvalidArgumentError(Str("Text::SetFontSize: ", size, " is below 1"));
    _fontSize = size;
}

const TextSpriteSource* Text::spriteSource() const {
    // Null when no asset is set or the asset is no sprite source; sprite tags are then drawn as
    // text.
    return dynamic_cast<const TextSpriteSource*>(_spriteAsset.get());
}

const std::shared_ptr<Font>& Text::font() {
    // The default is stored in the field, so later calls reuse it. Callers still check for null.
    if (!_font) _font = Font::Default();
    return _font;
}

Vec2 Text::preferredSize() {
    Font* f = font().get();
    if (!f) return {0, 0};
    // The absolute value copes with mirrored elements, and the floor keeps the scale above zero.
    const float pixelsPerUnit = std::max(1e-3f, std::abs(transform().lossyScale().y));
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (Layout(*f, _text, _richText, spriteSource(), static_cast<float>(_fontSize),
                   _lineSpacing, color(), pixelsPerUnit, tPlaced, tLines)) {
            break;
        }
    }
    Vec2 size{0, 0};
    // Width is the widest line, height the sum of all. Lines break only at newlines, so the
    // element's rectangle plays no part.
    for (const LineInfo& line : tLines) {
        size.x = std::max(size.x, line.width);
        size.y += line.height;
    }
    return size;
}

void Text::Draw(RenderFrame& frame) {
    Font* f = font().get();
    if (!f || _text.empty()) return;
    const Mat4 m = transform().localToWorldMatrix();
    // Rasterise at the size the glyphs take on screen, so text stays sharp when scaled.
    const float pixelsPerUnit = std::max(1e-3f, std::abs(transform().lossyScale().y));
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (Layout(*f, _text, _richText, spriteSource(), static_cast<float>(_fontSize),
                   _lineSpacing, color(), pixelsPerUnit, tPlaced, tLines)) {
            break;
        }
    }
    const Rect r = rectTransform().rect();
    float blockHeight = 0;
    for (const LineInfo& line : tLines) blockHeight += line.height;
    const int column = static_cast<int>(_alignment) % 3;
    const int row = static_cast<int>(_alignment) / 3;
    // For the middle row, a rectangle from -50 to 50 and a block 40 high give -50 + (100 + 40) / 2
    // = 20, so the block spans 20 to -20.
    const float top = row == 0   ? r.y + r.height
                      : row == 1 ? r.y + (r.height + blockHeight) * 0.5f
                                 : r.y + blockHeight;

    std::size_t at = 0;
    float lineTop = top;
    for (std::size_t line = 0; line < tLines.size(); ++line) {
        const LineInfo& info = tLines[line];
        const float left = column == 0   ? r.x
                           : column == 1 ? r.x + (r.width - info.width) * 0.5f
                                         : r.x + r.width - info.width;
        const float baseline = lineTop - info.ascent;
        // `at` carries on from line to line, which relies on Layout() having placed the glyphs in
        // line order.
        for (; at < tPlaced.size() && tPlaced[at].line == static_cast<int>(line); ++at) {
            const PlacedGlyph& p = tPlaced[at];
            // Glyphs without a width have nothing to draw; their advance is already in the pen
            // positions of those after them.
            if (p.glyph.size.x <= 0) continue;
            const Vec2 lo{left + p.penX + p.glyph.offset.x * p.scale,
                          baseline + p.glyph.offset.y * p.scale};
            const Vec2 hi = lo + p.glyph.size * p.scale;
            const Vec2 local[4] = {lo, {lo.x, hi.y}, hi, {hi.x, lo.y}};
            Vec3 corners[4];
            // Layout works in the element's own space, so the matrix adds position, rotation and
            // scale here.
            for (int i = 0; i < 4; ++i) corners[i] = Vec3(m * Vec4(local[i], 0.f, 1.f));
            AppendQuad(frame, p.texture ? p.texture : f->atlas().get(), corners, p.glyph.uv,
                       p.color);
        }
        lineTop -= info.height;
    }
}

void Text::VisitFields(FieldVisitor& visitor) {
    Graphic::VisitFields(visitor);
    visitor("_text", _text);
    visitor("_fontSize", _fontSize);
    visitor("_alignment", _alignment);
    visitor("_lineSpacing", _lineSpacing);
    visitor("_richText", _richText);
    visitor("_font", _font);
    visitor("_spriteAsset", _spriteAsset);
}

}  // namespace engine
