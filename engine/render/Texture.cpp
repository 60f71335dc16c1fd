/*
 * Checks and stores RGBA8 pixels, giving each texture a process-wide id and moving its revision on
 * when SetPixels replaces them.
 */
#include "engine/render/Texture.h"

#include <atomic>

#include "engine/assets/Resources.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::uint64_t NextId() {
    // Atomic, so textures made on different threads still get different ids; the first is 1.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

void CheckPixels(int width, int height, std::size_t size) {
    if (width <= 0 || height <= 0) {
        throw InvalidArgumentError(Str("Texture: size ", width, " x ", height, " is not positive"));
    }
    // Widened before multiplying, so a large size does not overflow int: 2 x 3 needs 24 bytes, but
    // 30000 x 30000 needs 3600000000.
    const std::size_t expected =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (size != expected) {
        throw InvalidArgumentError(Str("Texture: ", size, " bytes of pixels for ", width, " x ",
                                       height, " (expected ", expected, ")"));
    }
}

}  // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> pixels) : _id(NextId()) {
    CheckPixels(width, height, pixels.size());
    _width = width;
    _height = height;
    _pixels = std::move(pixels);
}

std::shared_ptr<Texture> Texture::FromImage(const ImageAsset& image) {
    auto texture = std::make_shared<Texture>(image.width(), image.height(), image.pixels());
    texture->SetPath(image.path());
    return texture;
}

const std::shared_ptr<Texture>& Texture::White() {
    // Built once, on the first call, even when several threads ask together.
    static const std::shared_ptr<Texture> white =
        std::make_shared<Texture>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    return white;
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> pixels) {
    // Checked before any member changes, so a throw leaves the old picture and revision in place.
    CheckPixels(width, height, pixels.size());
    _width = width;
    _height = height;
    _pixels = std::move(pixels);
    ++_revision;
}

}  // namespace engine
