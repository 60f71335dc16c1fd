// Level 1 drawn in a real window by the OpenGL back end: the board, the pieces and the label.
#include <gtest/gtest.h>

#include "app/game/GameSession.h"
#include "engine/host/WindowHost.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/RenderSystem.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Morvane.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

struct Pixels {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    // Colour at screen point (origin bottom-left, like the camera's screen points).
    [[nodiscard]] Color32 At(Vec2 screen) const {
        const int x = std::clamp(static_cast<int>(screen.x * static_cast<float>(width) / static_cast<float>(Screen::width())), 0, width - 1);
        const int y = std::clamp(height - 1 - static_cast<int>(screen.y * static_cast<float>(height) / static_cast<float>(Screen::height())), 0, height - 1);
        const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    // Bright, nearly white pixels in a rectangle of the image (fractions of its size, top-left
    // origin): the label's glyphs.
    [[nodiscard]] int BrightIn(float left, float top, float right, float bottom) const {
        int count = 0;
        for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height); ++y) {
            for (int x = static_cast<int>(left * width); x < static_cast<int>(right * width); ++x) {
                const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
                count += p[0] > 235 && p[1] > 235 && p[2] > 235;
            }
        }
        return count;
    }
};

Vec2 ToScreen(Vec3 world) {
    const Vec3 p = Camera::Main()->WorldToScreenPoint(world);
    return {p.x, p.y};
}

}  // namespace

TEST(GameRender, LevelOneShowsTheBoardThePiecesAndTheLabel) {
    testing_support::TempDirectory data;
    HostOptions options;
    options.dataDirectory = data.path().string();
    options.fresh = true;
    game::GameSession session(options);
    std::unique_ptr<WindowHost> host;
    try {
        host = std::make_unique<WindowHost>(session.world(), options, WindowHostSettings{.vsync = false, .maxFramesPerSecond = 0});
    } catch (const InvalidOperationError& error) {
        GTEST_SKIP() << "no display: " << error.what();
    }
    for (int i = 0; i < 40; ++i) host->RunFrame();  // the level has slid in
    Pixels shot;
    ASSERT_TRUE(session.world().System<RenderSystem>().ReadPixels(shot.rgba, shot.width, shot.height));

    auto& level = dynamic_cast<MorvanePuzzle::Level&>(*session.manager().currentLevel());
    // An island cell left of the gap is green, and the gap blue.
    const Color32 island = shot.At(ToScreen({-2.5f, 0, -5.5f}));
    EXPECT_GT(int{island.g}, island.r + 40) << "island";
    EXPECT_GT(int{island.g}, island.b + 20) << "island";
    const Color32 gap = shot.At(ToScreen({0.5f, -0.6f, -6.5f}));
    EXPECT_GT(int{gap.b}, gap.r + 60) << "gap";
    // The piece's tile in its start slot is light.
    const Vec3 tile = level.morvanes().front()->floors().front()->transform().position();
    const Color32 piece = shot.At(ToScreen(tile));
    EXPECT_GT(int{piece.r}, 180) << "piece";
    EXPECT_GT(int{piece.g}, 180) << "piece";
    // The label "关卡 1" at the top centre puts white glyph pixels there and none at the sides.
    EXPECT_GT(shot.BrightIn(0.3f, 0.02f, 0.7f, 0.11f), 150);
    EXPECT_EQ(shot.BrightIn(0.0f, 0.2f, 0.2f, 0.3f), 0);
    host.reset();
}
