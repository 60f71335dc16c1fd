// Real pixels of the shipped level-complete banner (run under Xvfb; skipped without a display).
#include <gtest/gtest.h>
#include <stb_image.h>

#include "engine/assets/Resources.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/HiddenGlWindow.h"
#include "tests/support/TempDirectory.h"

namespace {

constexpr int kWidth = 270, kHeight = 480;  // a phone's portrait shape

TEST(BannerRender, TheShippedBannerDrawsARibbonWithItsTitleOverTheDimmedGame) {
    engine::RegisterUiTypes();
    engine::World world;
    engine::Screen::SetSize(kWidth, kHeight);
    if (auto why = testing_support::DrawInHiddenGlWindow(world, "banner", kWidth, kHeight)) {
        engine::Screen::Reset();
        GTEST_SKIP() << *why;
    }
    auto& camera = world.CreateObject("Camera").AddComponent<engine::Camera>();
    camera.SetClearColor({0.4f, 0.7f, 1.f, 1.f});  // a sky-blue game behind the banner
    const engine::SceneObject* original =
        engine::Resources::LoadTemplate("Prototype/SimpleLevelComplete");
    ASSERT_NE(original, nullptr);
    world.Instantiate(*original);
    world.RunFrame(1.f / 60);
    testing_support::TempDirectory directory;
    const auto file = directory.path() / "banner.png";
    ASSERT_TRUE(world.System<engine::RenderSystem>().SaveScreenshot(file));
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(width, kWidth);
    // (x, y) from the top-left, as the file stores rows.
    const auto at = [&](int x, int y) {
        const stbi_uc* p = data + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) *
                                      4;
        return engine::Color{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
    };
    // Away from the ribbon the game shows through, dimmed.
    const engine::Color corner = at(4, 4);
    EXPECT_LT(corner.b, 0.9f);
    EXPECT_GT(corner.b, 0.4f);
    // The ribbon is a warm yellow band across the screen, a little above the middle.
    int ribbonRows = 0, whiteInRibbon = 0;
    for (int y = 0; y < height; ++y) {
        const engine::Color edge = at(2, y);
        if (edge.r > 0.9f && edge.g > 0.6f && edge.b < 0.3f) {
            ++ribbonRows;
            for (int x = 0; x < width; ++x) {
                const engine::Color c = at(x, y);
                whiteInRibbon += c.r > 0.95f && c.g > 0.95f && c.b > 0.95f;
            }
        }
    }
    stbi_image_free(data);
    world.Shutdown();
    engine::Screen::Reset();
    EXPECT_GT(ribbonRows, kHeight / 10);
    EXPECT_LT(ribbonRows, kHeight / 3);
    EXPECT_GT(whiteInRibbon, 200) << "the title's glyphs";
}

}  // namespace
