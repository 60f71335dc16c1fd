#pragma once
// A frame read back from the renderer (RenderSystem::ReadPixels: RGBA rows, top row first), looked
// up by the screen points the cameras use (pixels from the lower left) and counted by a test of
// each pixel's colour. The image may be larger than the screen (a window scaled by the desktop).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/RenderSystem.h"

namespace testing_support {

struct ScreenPixels {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;

    // The world's last frame; an empty image when it cannot be read.
    static ScreenPixels Read(engine::RenderSystem& renderer) {
        ScreenPixels pixels;
        if (!renderer.ReadPixels(pixels.rgba, pixels.width, pixels.height)) pixels = {};
        return pixels;
    }

    // The colour at a screen point (clamped into the image).
    [[nodiscard]] engine::Color32 At(engine::Vec2 screen) const {
        const int x = std::clamp(static_cast<int>(screen.x * static_cast<float>(width) /
                                                  static_cast<float>(engine::Screen::width())),
                                 0, width - 1);
        const int y = std::clamp(height - 1 -
                                     static_cast<int>(screen.y * static_cast<float>(height) /
                                                      static_cast<float>(engine::Screen::height())),
                                 0, height - 1);
        return Pixel(x, y);
    }
    // Pixels in a rectangle (fractions of the image's size, top-left origin) that pass `test`.
    template <class Test>
    [[nodiscard]] int In(float left, float top, float right, float bottom, Test test) const {
        int count = 0;
        for (int y = static_cast<int>(top * static_cast<float>(height));
             y < static_cast<int>(bottom * static_cast<float>(height)); ++y) {
            for (int x = static_cast<int>(left * static_cast<float>(width));
                 x < static_cast<int>(right * static_cast<float>(width)); ++x) {
                count += test(Pixel(x, y));
            }
        }
        return count;
    }
    // Pixels within `radius` screen pixels (a square) of a world point, seen by the main camera,
    // that pass `test`.
    template <class Test>
    [[nodiscard]] int Around(engine::Vec3 world, float radius, Test test) const {
        const engine::Vec3 centre = engine::Camera::Main()->WorldToScreenPoint(world);
        int count = 0;
        for (float dy = -radius; dy <= radius; dy += 1) {
            for (float dx = -radius; dx <= radius; dx += 1)
                count += test(At({centre.x + dx, centre.y + dy}));
        }
        return count;
    }

    // The pixel in column `x` and row `y` (rows top first), both inside the image.
    [[nodiscard]] engine::Color32 Pixel(int x, int y) const {
        const std::uint8_t* p = &rgba.at(static_cast<std::size_t>((y * width + x) * 4));
        return {p[0], p[1], p[2], p[3]};
    }
};

}  // namespace testing_support
