#pragma once
// An RGBA8 picture that materials, sprites and UI images draw with. Back ends upload it on first
// use and again whenever its revision changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/Fwd.h"
#include "engine/core/Asset.h"

namespace engine {

enum class TextureWrap { Repeat, Clamp };
enum class TextureFilter { Linear, Point };

class Texture final : public Asset {
public:
    // `pixels` are width * height * 4 bytes, rows top first; InvalidArgumentError when the sizes
    // disagree or a side is not positive.
    Texture(int width, int height, std::vector<std::uint8_t> pixels);
    // A texture of the decoded image (copies its pixels).
    [[nodiscard]] static std::shared_ptr<Texture> FromImage(const ImageAsset& image);
    // A 1 x 1 white texture, shared: what untextured sprites and images draw with.
    [[nodiscard]] static const std::shared_ptr<Texture>& White();

    [[nodiscard]] int width() const noexcept { return _width; }
    [[nodiscard]] int height() const noexcept { return _height; }
    [[nodiscard]] const std::vector<std::uint8_t>& pixels() const noexcept { return _pixels; }
    // Replaces the pixels (same rule as the constructor) and bumps the revision.
    void SetPixels(int width, int height, std::vector<std::uint8_t> pixels);
    // Writable pixels; call MarkChanged() after writing so back ends upload again.
    [[nodiscard]] std::vector<std::uint8_t>& mutablePixels() noexcept { return _pixels; }
    void MarkChanged() noexcept { ++_revision; }

    [[nodiscard]] TextureWrap wrap() const noexcept { return _wrap; }
    void SetWrap(TextureWrap wrap) noexcept {
        _wrap = wrap;
        ++_revision;
    }
    [[nodiscard]] TextureFilter filter() const noexcept { return _filter; }
    void SetFilter(TextureFilter filter) noexcept {
        _filter = filter;
        ++_revision;
    }

    // Never reused within a process: back ends key their uploads by it.
    [[nodiscard]] std::uint64_t id() const noexcept { return _id; }
    [[nodiscard]] std::uint64_t revision() const noexcept { return _revision; }
    [[nodiscard]] const char* assetKind() const noexcept override { return "Texture"; }

private:
    int _width = 0, _height = 0;
    std::vector<std::uint8_t> _pixels;
    TextureWrap _wrap = TextureWrap::Repeat;
    TextureFilter _filter = TextureFilter::Linear;
    std::uint64_t _id;
    std::uint64_t _revision = 1;
};

}  // namespace engine
