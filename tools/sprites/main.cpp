// make-sprites: draws the game's generated pictures and writes them under assets/Resources, or,
// with --check, fails when a committed picture differs from what it would draw.
//
//   make-sprites [--check] [RESOURCES_DIR]     (default: the source tree's assets/Resources)
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Picture {
    const char* path;  // under the resources directory
    int size;          // square, in pixels (100 per world unit when loaded as a sprite)
    void (*draw)(int size, std::vector<std::uint8_t>& rgba);
};

float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

// Signed distance (world units) from a point to the edge of a unit cell with rounded corners,
// centred on the origin: negative inside.
float CellDistance(float x, float y) {
    constexpr float kHalf = 0.5f, kCorner = 0.1f;
    const float qx = std::abs(x) - (kHalf - kCorner), qy = std::abs(y) - (kHalf - kCorner);
    const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - kCorner;
}

// The placement preview's cell: a translucent tile with a bright rim on the cell's edge that
// glows a little beyond it, so it still shows around a piece held right over it.
void DrawPreviewCell(int size, std::vector<std::uint8_t>& rgba) {
    constexpr float kFill = 0.38f, kRim = 0.95f, kRimHalfWidth = 0.045f, kGlow = 0.2f;
    const float units = static_cast<float>(size) / 100.f;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const float x = (static_cast<float>(px) + 0.5f) / 100.f - units / 2;
            const float y = (static_cast<float>(py) + 0.5f) / 100.f - units / 2;
            const float d = CellDistance(x, y);
            const float fill = kFill * (1 - SmoothStep(-0.02f, 0.f, d));
            const float rim =
                kRim * (1 - SmoothStep(kRimHalfWidth, kRimHalfWidth + 0.02f, std::abs(d)));
            const float glow = 0.75f * (1 - SmoothStep(0.f, kGlow, d)) * (d > 0 ? 1.f : 0.f);
            const float alpha = std::max({fill, rim, glow});
            std::uint8_t* p = &rgba[static_cast<std::size_t>((py * size + px) * 4)];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    }
}

const Picture kPictures[] = {
    {"Sprites/PreviewCell.png", 140, DrawPreviewCell},
};

void AppendBytes(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

std::vector<std::uint8_t> Draw(const Picture& picture) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(picture.size * picture.size * 4));
    picture.draw(picture.size, rgba);
    return rgba;
}

// The committed picture's pixels (empty when it is missing or not an image of that size); pixels,
// not file bytes, so another PNG encoder's output still compares equal.
std::vector<std::uint8_t> ReadPixels(const std::filesystem::path& path, int size) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width,
                                            &height, &channels, 4);
    if (!pixels) return {};
    std::vector<std::uint8_t> rgba;
    if (width == size && height == size)
        rgba.assign(pixels, pixels + static_cast<std::size_t>(size * size * 4));
    stbi_image_free(pixels);
    return rgba;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::filesystem::path root = std::filesystem::path(MORVANE_SOURCE_DIR) / "assets" / "Resources";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check") {
            check = true;
        } else if (!arg.starts_with("-")) {
            root = arg;
        } else {
            std::fprintf(stderr,
                         "make-sprites: unknown option '%s'\nusage: make-sprites [--check] "
                         "[RESOURCES_DIR]\n",
                         arg.c_str());
            return 2;
        }
    }
    int stale = 0;
    for (const Picture& picture : kPictures) {
        const std::filesystem::path path = root / picture.path;
        const std::vector<std::uint8_t> rgba = Draw(picture);
        if (check) {
            if (ReadPixels(path, picture.size) != rgba) {
                std::fprintf(stderr,
                             "make-sprites: '%s' is not what make-sprites draws; run it and commit "
                             "the file\n",
                             path.string().c_str());
                ++stale;
            }
            continue;
        }
        std::vector<std::uint8_t> png;
        stbi_write_png_to_func(AppendBytes, &png, picture.size, picture.size, 4, rgba.data(),
                               picture.size * 4);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
        if (!out) {
            std::fprintf(stderr, "make-sprites: could not write '%s'\n", path.string().c_str());
            return 1;
        }
        std::printf("wrote %s (%d x %d)\n", path.string().c_str(), picture.size, picture.size);
    }
    return stale == 0 ? 0 : 1;
}
