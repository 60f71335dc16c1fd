// picturegen OUTPUT_DIR: writes the toolkit's pictures as PNG files into OUTPUT_DIR (normally
// assets/Resources/Olvarn/Visuals). Every picture is drawn from code with 4 x 4 supersampling,
// so the same program always writes the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// Draws each sprite as a function from a point to a colour, which Picture::Paint samples over its
// pixel grid and Picture::Write encodes as an RGBA PNG. Glyphs come from a table of ink cells,
// while the gauge, arrow and particles are computed from formulas. Coordinates are pixels from the
// top-left corner, with y down. The directories must exist before the first Write, so main makes
// them before it calls the writers.
struct Rgba {
    // Straight colour, not multiplied by alpha, from 0 to 1; Paint takes and stores it in this
    // form.
    float r, g, b, a;
};

class Picture {
public:
    Picture(int width, int height)
        : _width(width), _height(height), _pixels(static_cast<std::size_t>(width * height)) {}
    // Fills every pixel from `shade(x, y)` at pixel-centre coordinates (origin top-left),
    // averaged over 4 x 4 samples.
    void Paint(const std::function<Rgba(float, float)>& shade) {
        for (int y = 0; y < _height; ++y) {
            for (int x = 0; x < _width; ++x) {
                // Pixel 10 is sampled at 10.125, 10.375, 10.625 and 10.875 on each axis, so a
                // shade with hard edges still comes out smooth.
                Rgba sum{0, 0, 0, 0};
                for (int sy = 0; sy < 4; ++sy) {
                    for (int sx = 0; sx < 4; ++sx) {
                        const Rgba s =
                            shade(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.f,
                                  static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.f);
                        // Premultiplied, so edges blend towards the right colour.
                        sum.r += s.r * s.a;
                        sum.g += s.g * s.a;
                        sum.b += s.b * s.a;
                        sum.a += s.a;
                    }
                }
                Rgba& p = _pixels[static_cast<std::size_t>(y * _width + x)];
                // Alpha averages over all 16 samples, colour over the summed alpha. With 8 opaque
                // white samples and 8 clear ones, alpha is 8 / 16 = 0.5 and red is 8 / 8 = 1, so
                // the edge stays white instead of turning grey. The test avoids dividing by zero
                // on a clear pixel.
                p.a = sum.a / 16.f;
                p.r = sum.a > 0 ? sum.r / sum.a : 0;
                p.g = sum.a > 0 ? sum.g / sum.a : 0;
                p.b = sum.a > 0 ? sum.b / sum.a : 0;
            }
        }
    }
    bool Write(const std::filesystem::path& path) const {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(_pixels.size() * 4);
        // Clamps before rounding, so an out-of-range value cannot wrap in the byte; 0.5 gives
        // 127.5, which rounds to 128.
        auto byte = [](float v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
        };
        for (const Rgba& p : _pixels) {
            bytes.push_back(byte(p.r));
            bytes.push_back(byte(p.g));
            bytes.push_back(byte(p.b));
            bytes.push_back(byte(p.a));
        }
        return stbi_write_png(path.string().c_str(), _width, _height, 4, bytes.data(),
                              _width * 4) != 0;
    }

private:
    int _width, _height;
    std::vector<Rgba> _pixels;
};

// 5 x 7 glyphs, one string per row, '#' for ink.
struct Glyph {
    const char* name;  // file name part
    std::array<const char*, 7> rows;
};

// Ink indexes seven rows of five characters without checking lengths, so a new entry must fill
// them all, with spaces for blank cells. Names must differ, as each becomes part of a file name.
const Glyph kGlyphs[] = {
    {"0", {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {"1", {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {"2", {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {"3", {" ### ", "#   #", "    #", "  ## ", "    #", "#   #", " ### "}},
    {"4", {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {"5", {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {"6", {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {"7", {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {"8", {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {"9", {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {"k", {"#    ", "#    ", "#  # ", "# #  ", "##   ", "# #  ", "#  # "}},
    {"M", {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {"G", {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ### "}},
    {"T", {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {"P", {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {"E", {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
};

// The range test comes first because WriteGlyph also asks about cells outside the grid, which
// count as blank.
bool Ink(const Glyph& glyph, int column, int row) {
    return column >= 0 && column < 5 && row >= 0 && row < 7 &&
           glyph.rows[static_cast<std::size_t>(row)][column] == '#';
}

// A glyph of 8-pixel cells drawn as rounded strokes: white ink inside a dark rim, so the digits
// read on any background and take a tint from the UI image's colour.
void WriteGlyph(const std::filesystem::path& dir, const Glyph& glyph) {
    constexpr int kCell = 8, kMargin = 4;
    // 48 x 64 pixels. An outer cell's centre lies 8 pixels from the edge and its rim reaches 6,
    // which leaves 2 clear pixels.
    Picture picture(5 * kCell + 2 * kMargin, 7 * kCell + 2 * kMargin);
    picture.Paint([&glyph](float x, float y) -> Rgba {
        // Distance to the nearest ink cell's rounded square.
        float nearest = 1e9f;
        const float gx = (x - kMargin) / kCell, gy = (y - kMargin) / kCell;
        // Direct neighbours are enough: the square of any cell beyond them is at least 1.25 cells,
        // or 10 pixels, away, and the rim ends at 4.
        for (int row = static_cast<int>(gy) - 1; row <= static_cast<int>(gy) + 1; ++row) {
            for (int column = static_cast<int>(gx) - 1; column <= static_cast<int>(gx) + 1;
                 ++column) {
                if (!Ink(glyph, column, row)) continue;
                const float dx =
                    std::max(std::abs(gx - (static_cast<float>(column) + 0.5f)) - 0.25f, 0.f);
                const float dy =
                    std::max(std::abs(gy - (static_cast<float>(row) + 0.5f)) - 0.25f, 0.f);
                nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy) * kCell);
            }
        }
        // Halfway between two side-by-side ink cells the distance is 2 pixels, so strokes join in
        // white. Where two cells touch only at a corner it is 2.83, so that point falls in the
        // rim.
        if (nearest <= 2.5f) return {1, 1, 1, 1};
        if (nearest <= 4.f) return {0.08f, 0.08f, 0.12f, 1};
        return {0, 0, 0, 0};
    });
    picture.Write(dir / ("char_" + std::string(glyph.name) + ".png"));
}

// Signed distance, negative inside: measured to the nearest point of the box spanned by the corner
// centres, less the radius. Twice the radius must not exceed either side, or clamp gets its bounds
// reversed. Deep inside, the value levels out at -radius.
float RoundedBoxDistance(float x, float y, float left, float top, float right, float bottom,
                         float radius) {
    const float cx = std::clamp(x, left + radius, right - radius);
    const float cy = std::clamp(y, top + radius, bottom - radius);
    return std::hypot(x - cx, y - cy) - radius;
}

// The gauge: a dark rounded frame with a light rim, and a white bar that the gauge tints.
void WriteGauge(const std::filesystem::path& dir) {
    Picture frame(256, 40);
    frame.Paint([](float x, float y) -> Rgba {
        // At (128, 2) the nearest inner point is (128, 18), so d = 16 - 18 = -2, inside the
        // 4-pixel rim; the middle gives -18 and the dark fill.
        const float d = RoundedBoxDistance(x, y, 0, 0, 256, 40, 18);
        if (d > 0) return {0, 0, 0, 0};
        if (d > -4) return {0.92f, 0.92f, 0.96f, 1};
        return {0.10f, 0.11f, 0.16f, 0.85f};
    });
    frame.Write(dir / "GaugeFrame.png");
    Picture bar(240, 24);
    bar.Paint([](float x, float y) -> Rgba {
        const float d = RoundedBoxDistance(x, y, 0, 0, 240, 24, 11);
        if (d > 0) return {0, 0, 0, 0};
        const float shine = y < 8 ? 1.f : 0.85f;  // a lighter top band
        return {shine, shine, shine, 1};
    });
    bar.Write(dir / "GaugeBar.png");
}

// One chevron pointing along +u, repeating edge to edge: the two-point arrow scrolls it.
void WriteArrow(const std::filesystem::path& dir) {
    Picture arrow(64, 64);
    arrow.Paint([](float x, float y) -> Rgba {
        const float v = std::abs(y - 32.f);
        // v mirrors the lower half onto the upper one. On the middle line the chevron covers x
        // from 22 to 40; 20 pixels off it, from 2 to 20.
        const float tip = 40.f - v;  // the chevron's front edge
        const bool inChevron = x <= tip && x >= tip - 18.f && v <= 26.f;
        if (inChevron) return {1.f, 0.85f, 0.2f, 1};
        return {1.f, 1.f, 1.f, 0.18f};
    });
    arrow.Write(dir / "Arrow.png");
}

void WriteParticles(const std::filesystem::path& dir) {
    constexpr int kSize = 64;
    constexpr float kCentre = kSize / 2.f;
    Picture soft(kSize, kSize);
    soft.Paint([](float x, float y) -> Rgba {
        const float r = std::hypot(x - kCentre, y - kCentre) / kCentre;
        const float a = std::clamp(1.f - r, 0.f, 1.f);
        // Squared for a softer falloff: halfway out, alpha is 0.25. It reaches 0 at 32 pixels,
        // where the picture's sides are.
        return {1, 1, 1, a * a};
    });
    soft.Write(dir / "Soft.png");
    Picture star(kSize, kSize);
    star.Paint([](float x, float y) -> Rgba {
        const float dx = x - kCentre, dy = y - kCentre;
        const float r = std::hypot(dx, dy) / kCentre;
        const float angle = std::atan2(dy, dx);
        // The absolute cosine repeats every 72 degrees, which makes five points, one of them
        // facing right. The power of 6 narrows them; the edge runs from 0.45 in the gaps to 0.95
        // at the tips.
        const float edge = 0.45f + 0.5f * std::pow(std::abs(std::cos(2.5f * angle)), 6.f);
        return {1, 1, 1, r <= edge ? 1.f : 0.f};
    });
    star.Write(dir / "Star.png");
    Picture spark(kSize, kSize);
    spark.Paint([](float x, float y) -> Rgba {
        const float dx = std::abs(x - kCentre) / kCentre, dy = std::abs(y - kCentre) / kCentre;
        // The first term is the vertical arm, the second the horizontal one. Each fades and tapers
        // along its length: 3.84 pixels to either side at the centre, 1.92 halfway out.
        const float streak = std::max(1.f - dx / 0.12f - dy, 1.f - dy / 0.12f - dx);
        const float a = std::clamp(streak, 0.f, 1.f);
        return {1, 1, 1, a};
    });
    spark.Write(dir / "Spark.png");
    Picture ring(kSize, kSize);
    ring.Paint([](float x, float y) -> Rgba {
        const float r = std::hypot(x - kCentre, y - kCentre);
        // Full at radius 24 and gone 5 pixels to either side, so the ring spans 19 to 29 and stays
        // inside the picture.
        const float a = std::clamp(1.f - std::abs(r - 24.f) / 5.f, 0.f, 1.f);
        return {1, 1, 1, a};
    });
    ring.Write(dir / "Ring.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: picturegen OUTPUT_DIR   (normally assets/Resources/Olvarn/Visuals)\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // Makes dir too, as the parent, which WriteGauge and WriteArrow rely on.
    std::filesystem::create_directories(dir / "Characters");
    std::filesystem::create_directories(dir / "Particles");
    for (const Glyph& glyph : kGlyphs) WriteGlyph(dir / "Characters", glyph);
    WriteGauge(dir);
    WriteArrow(dir);
    WriteParticles(dir / "Particles");
    // The character count follows kGlyphs, but the 4 is fixed text to update when WriteParticles
    // changes.
    std::printf(
        "picturegen: %zu character sprites, gauge frame and bar, arrow, 4 particle sprites in %s\n",
        std::size(kGlyphs), dir.string().c_str());
    return 0;
}
