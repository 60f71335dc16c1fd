#pragma once
// Gives a test world's renderer a hidden OpenGL window, as render tests draw into. A machine
// without a display or a driver cannot make one: the reason comes back for the test to skip with
// (`if (auto why = DrawInHiddenGlWindow(...)) GTEST_SKIP() << *why;`).
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/RenderSystem.h"

namespace testing_support {

[[nodiscard]] inline std::optional<std::string> DrawInHiddenGlWindow(
    engine::World& world, std::string title, int width, int height,
    engine::GlWindowSettings settings = {}) {
    settings.title = std::move(title);
    settings.width = width;
    settings.height = height;
    settings.visible = false;
    try {
        world.System<engine::RenderSystem>().SetBackend(
            std::make_unique<engine::GlRenderBackend>(settings));
    } catch (const engine::InvalidOperationError& error) {
        return error.what();
    }
    return std::nullopt;
}

}  // namespace testing_support
