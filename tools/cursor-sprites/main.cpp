// Draws the capture cursor's pictures from distance fields, the same bytes on every run:
//   cursor-sprites DIR   writes DIR/Cinema/Hand.png, DIR/Cinema/HandPressed.png,
//                        DIR/Cinema/TapMark.png and DIR/CenterCircle.png
// (DIR is assets/Resources). The hand points up with its index finger; the pressed hand has the
// finger pushed down and a cooler tint, so a press reads clearly in a video.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct V {
    float x, y;
};
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y};
}
float Dot(V a, V b) {
    return a.x * b.x + a.y * b.y;
}
float Length(V a) {
    return std::sqrt(Dot(a, a));
}

// Distance to a segment of half-width `r` (negative inside).
float Capsule(V p, V a, V b, float r) {
    const V pa = p - a, ba = b - a;
    const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.f, 1.f);
    return Length({pa.x - ba.x * h, pa.y - ba.y * h}) - r;
}
float RoundBox(V p, V centre, V half, float r) {
    const V q{std::abs(p.x - centre.x) - half.x + r, std::abs(p.y - centre.y) - half.y + r};
    return Length({std::max(q.x, 0.f), std::max(q.y, 0.f)}) + std::min(std::max(q.x, q.y), 0.f) - r;
}
float Circle(V p, V centre, float r) {
    return Length(p - centre) - r;
}
// Coverage of a pixel by the inside of a distance field, anti-aliased over one pixel.
float Cover(float d) {
    return std::clamp(0.5f - d, 0.f, 1.f);
}

struct Rgba {
    float r, g, b, a;
};

class Picture {
public:
    Picture(int width, int height)
        : _width(width), _height(height), _pixels(static_cast<std::size_t>(width * height)) {}
    // Paints `colour` over every pixel by the coverage `shape` gives at its centre (y down).
    void Paint(const std::function<float(V)>& shape, Rgba colour) {
        for (int y = 0; y < _height; ++y) {
            for (int x = 0; x < _width; ++x) {
                const float cover =
                    shape({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}) * colour.a;
                if (cover <= 0) continue;
                Rgba& p = _pixels[static_cast<std::size_t>(y * _width + x)];
                const float a = cover + p.a * (1 - cover);
                const auto mix = [&](float over, float under) {
                    return (over * cover + under * p.a * (1 - cover)) / a;
                };
                p = {mix(colour.r, p.r), mix(colour.g, p.g), mix(colour.b, p.b), a};
            }
        }
    }
    bool Write(const std::filesystem::path& file) const {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(_pixels.size() * 4);
        for (const Rgba& p : _pixels) {
            for (float c : {p.r, p.g, p.b, p.a})
                bytes.push_back(
                    static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.f, 1.f) * 255)));
        }
        return stbi_write_png(file.string().c_str(), _width, _height, 4, bytes.data(),
                              _width * 4) != 0;
    }

private:
    int _width, _height;
    std::vector<Rgba> _pixels;
};

// The hand's outline: the index finger up (its tip `fingerTop` pixels from the top), three
// fingers curled over the palm, the thumb out to the left, a cuff at the wrist.
float Hand(V p, float fingerTop) {
    float d = Capsule(p, {52, fingerTop + 11}, {52, 66}, 11);
    d = std::min(d, RoundBox(p, {68, 88}, {30, 24}, 13));
    d = std::min(d, Capsule(p, {75, 62}, {75, 72}, 10));
    d = std::min(d, Capsule(p, {91, 66}, {91, 76}, 9));
    d = std::min(d, Capsule(p, {105, 72}, {105, 82}, 8));
    d = std::min(d, Capsule(p, {42, 92}, {24, 72}, 9.5f));
    return d;
}
float Cuff(V p) {
    return RoundBox(p, {70, 118}, {24, 9}, 4);
}

Picture DrawHand(float fingerTop, Rgba skin, Rgba cuff) {
    constexpr Rgba kInk{0.12f, 0.12f, 0.16f, 1};
    constexpr float kOutline = 4;
    Picture picture(128, 128);
    // A soft shadow down and to the right, so the hand stands out on light and dark ground.
    picture.Paint(
        [&](V p) {
            return std::clamp(0.6f - Hand({p.x - 4, p.y - 5}, fingerTop) / 6, 0.f, 0.6f);
        },
        {0, 0, 0, 0.35f});
    picture.Paint([&](V p) { return Cover(std::min(Hand(p, fingerTop), Cuff(p)) - kOutline); },
                  kInk);
    picture.Paint([&](V p) { return Cover(Hand(p, fingerTop)); }, skin);
    picture.Paint([&](V p) { return Cover(Cuff(p)); }, cuff);
    // Creases between the curled fingers and along the thumb.
    for (const auto& [a, b] :
         {std::pair{V{83, 62}, V{83, 76}}, {V{98, 68}, V{98, 82}}, {V{44, 86}, V{32, 74}}}) {
        picture.Paint([&](V p) { return Cover(Capsule(p, a, b, 1.2f)); }, kInk);
    }
    return picture;
}

Picture DrawTapMark() {
    Picture picture(100, 100);
    const V c{50, 50};
    picture.Paint([&](V p) { return Cover(Circle(p, c, 40)); }, {1, 1, 1, 0.22f});
    picture.Paint([&](V p) { return Cover(std::abs(Circle(p, c, 44)) - 4); }, {1, 1, 1, 0.95f});
    return picture;
}

Picture DrawCenterCircle() {
    Picture picture(64, 64);
    picture.Paint([](V p) { return Cover(Circle(p, {32, 32}, 30)); }, {1, 1, 1, 1});
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cursor-sprites RESOURCES_DIR   (e.g. assets/Resources)\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::error_code error;
    std::filesystem::create_directories(root / "Cinema", error);
    if (error) {
        std::fprintf(stderr, "cursor-sprites: cannot make '%s': %s\n",
                     (root / "Cinema").string().c_str(), error.message().c_str());
        return 1;
    }
    const struct {
        std::filesystem::path file;
        Picture picture;
    } outputs[] = {
        {root / "Cinema" / "Hand.png", DrawHand(3, {1, 1, 1, 1}, {0.25f, 0.55f, 0.95f, 1})},
        {root / "Cinema" / "HandPressed.png",
         DrawHand(13, {0.82f, 0.9f, 1, 1}, {0.95f, 0.45f, 0.2f, 1})},
        {root / "Cinema" / "TapMark.png", DrawTapMark()},
        {root / "CenterCircle.png", DrawCenterCircle()},
    };
    for (const auto& output : outputs) {
        if (!output.picture.Write(output.file)) {
            std::fprintf(stderr, "cursor-sprites: cannot write '%s'\n",
                         output.file.string().c_str());
            return 1;
        }
        std::printf("wrote %s\n", output.file.string().c_str());
    }
    return 0;
}
