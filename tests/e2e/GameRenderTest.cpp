// Level 1 drawn in a real window by the OpenGL back end: the board, the pieces and the label.
#include <gtest/gtest.h>

#include <optional>

#include "app/game/GameSession.h"
#include "engine/host/WindowHost.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "src/Prototype/Manager.h"
#include "src/Puzzle/Floor.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/LevelLook.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Morvane.h"
#include "tests/support/PixelDifference.h"
#include "tests/support/ScreenPixels.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

using Pixels = testing_support::ScreenPixels;

// Bright, nearly white: the label's glyphs.
bool Bright(Color32 c) {
    return c.r > 235 && c.g > 235 && c.b > 235;
}

Vec2 ToScreen(Vec3 world) {
    const Vec3 p = Camera::Main()->WorldToScreenPoint(world);
    return {p.x, p.y};
}

int Brightness(Color32 c) {
    return c.r + c.g + c.b;
}

// With MORVANE_SHOT_DIR set, a test's screenshot is kept there for a person to look at.
void KeepForViewing(RenderSystem& render, const char* name) {
    if (const char* directory = std::getenv("MORVANE_SHOT_DIR")) {
        render.SaveScreenshot(std::filesystem::path(directory) / name);
    }
}

// The game in a window, played through scripted pointer input.
struct WindowGame {
    WindowGame() : options(Options(data)), session(options) {}
    static HostOptions Options(const testing_support::TempDirectory& data) {
        HostOptions o;
        o.dataDirectory = data.path().string();
        o.fresh = true;
        return o;
    }
    // False when no window can be opened here.
    bool Open() {
        try {
            host = std::make_unique<WindowHost>(
                session.world(), options,
                WindowHostSettings{.vsync = false, .maxFramesPerSecond = 0, .visible = false});
        } catch (const InvalidOperationError&) {
            return false;
        }
        auto source = std::make_unique<ScriptedInputSource>();
        input = source.get();
        session.world().System<InputSystem>().SetSource(std::move(source));
        return true;
    }
    // Frames of the clock's length, or of `delta` seconds each where a test counts game time.
    void RunFrames(int n, std::optional<float> delta = std::nullopt) {
        for (int i = 0; i < n; ++i) host->RunFrame(delta);
    }
    void WaitForPlay() {
        for (int i = 0;
             i < 600 && session.manager().state() != Olvarn::Prototype::Manager::State::Game; ++i) {
            host->RunFrame();
        }
        ASSERT_EQ(session.manager().state(), Olvarn::Prototype::Manager::State::Game);
    }
    Pixels Shot() {
        Pixels shot = Pixels::Read(session.world().System<RenderSystem>());
        EXPECT_FALSE(shot.rgba.empty());
        return shot;
    }
    MorvanePuzzle::Level& level() {
        return dynamic_cast<MorvanePuzzle::Level&>(*session.manager().currentLevel());
    }

    testing_support::TempDirectory data;
    HostOptions options;
    game::GameSession session;
    std::unique_ptr<WindowHost> host;
    ScriptedInputSource* input = nullptr;
};

}  // namespace

TEST(GameRender, LevelOneShowsTheBoardThePiecesAndTheLabel) {
    testing_support::TempDirectory data;
    HostOptions options;
    options.dataDirectory = data.path().string();
    options.fresh = true;
    game::GameSession session(options);
    std::unique_ptr<WindowHost> host;
    try {
        host = std::make_unique<WindowHost>(
            session.world(), options,
            WindowHostSettings{.vsync = false, .maxFramesPerSecond = 0, .visible = false});
    } catch (const InvalidOperationError& error) {
        GTEST_SKIP() << "no display: " << error.what();
    }
    for (int i = 0; i < 40; ++i) host->RunFrame();  // the level has slid in
    const Pixels shot = Pixels::Read(session.world().System<RenderSystem>());
    ASSERT_FALSE(shot.rgba.empty());

    auto& level = dynamic_cast<MorvanePuzzle::Level&>(*session.manager().currentLevel());
    // An island cell left of the gap is green, and the gap blue.
    const Color32 island = shot.At(ToScreen({-2.5f, 0, -5.5f}));
    EXPECT_GT(int{island.g}, island.r + 40) << "island";
    EXPECT_GT(int{island.g}, island.b + 20) << "island";
    const Color32 gap = shot.At(ToScreen({0.5f, 0, -6.5f}));
    EXPECT_GT(int{gap.b}, gap.r + 60) << "gap";
    // The piece's tile in its start slot is light.
    const Vec3 tile = level.morvanes().front()->floors().front()->transform().position();
    const Color32 piece = shot.At(ToScreen(tile));
    EXPECT_GT(int{piece.r}, 180) << "piece";
    EXPECT_GT(int{piece.g}, 180) << "piece";
    // The label "关卡 1" at the top centre puts white glyph pixels there and none at the sides.
    EXPECT_GT(shot.In(0.3f, 0.02f, 0.7f, 0.11f, Bright), 150);
    EXPECT_EQ(shot.In(0.0f, 0.2f, 0.2f, 0.3f, Bright), 0);
    host.reset();
}

// Level 1's islands in the window: no pixel of their tops is a dark speck among lighter
// neighbours (the faces between neighbouring cells once showed through where four cells meet).
TEST(GameRender, IslandTopsShowNoDarkSpeckAtTheSeamsOfTheirCells) {
    WindowGame game;
    if (!game.Open()) GTEST_SKIP() << "no display";
    game.WaitForPlay();
    game.RunFrames(5);
    const Pixels shot = game.Shot();
    KeepForViewing(game.session.world().System<RenderSystem>(), "level1-seams.png");
    // The islands' tops (x -5..0 and 1..6, z -8..-5) a little in from their edges, clear of the
    // walker at (-3.5, -6.5), the goal at (4.5, -6.5) and their shadows: several seams each.
    struct Area {
        Vec3 nearLeft, farRight;
    };
    const Area areas[] = {{{-2.7f, 0, -7.7f}, {-0.3f, 0, -5.3f}},
                          {{1.3f, 0, -7.7f}, {3.3f, 0, -5.3f}}};
    const auto brightness = [&](int x, int y) { return Brightness(shot.Pixel(x, y)); };
    for (const Area& area : areas) {
        const Vec2 a = ToScreen(area.nearLeft), b = ToScreen(area.farRight);
        const auto toPixelX = [&](float x) {
            return static_cast<int>(x * static_cast<float>(shot.width) /
                                    static_cast<float>(Screen::width()));
        };
        const auto toPixelY = [&](float y) {
            return shot.height - 1 -
                   static_cast<int>(y * static_cast<float>(shot.height) /
                                    static_cast<float>(Screen::height()));
        };
        const int left = toPixelX(std::min(a.x, b.x)), right = toPixelX(std::max(a.x, b.x));
        const int top = toPixelY(std::max(a.y, b.y)), bottom = toPixelY(std::min(a.y, b.y));
        ASSERT_GT(right - left, 40);
        ASSERT_GT(bottom - top, 40);
        int specks = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                int around = 255 * 3;
                for (int dy = -2; dy <= 2; dy += 2) {
                    for (int dx = -2; dx <= 2; dx += 2) {
                        if (dx != 0 || dy != 0)
                            around = std::min(around, brightness(x + dx, y + dy));
                    }
                }
                if (brightness(x, y) + 30 < around) {
                    ++specks;
                    ADD_FAILURE() << "a dark speck at pixel (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(specks, 0);
    }
}

// Level 1 as it slides in, the same frame on a desktop's OpenGL 3.3 core and on a phone's OpenGL
// ES 3.0 context: the two agree pixel for pixel within rounding.
TEST(GameRender, LevelOneLooksTheSameOnCoreAndOnEs) {
    auto draw = [](const char* api) {
        testing_support::TempDirectory data;
        HostOptions options;
        options.dataDirectory = data.path().string();
        options.fresh = true;
        options.seed = 1;
        options.gl = api;
        game::GameSession session(options);
        Pixels shot;
        try {
            WindowHost host(
                session.world(), options,
                WindowHostSettings{.vsync = false, .maxFramesPerSecond = 0, .visible = false});
            // Mid-slide, with fixed frame lengths: the same moment of the same level on both.
            for (int i = 0; i < 10; ++i) host.RunFrame(1.f / 60);
            EXPECT_TRUE(session.world().System<RenderSystem>().ReadPixels(shot.rgba, shot.width,
                                                                          shot.height));
            KeepForViewing(session.world().System<RenderSystem>(),
                           (std::string("level1-") + api + ".png").c_str());
        } catch (const InvalidOperationError&) {
            shot.rgba.clear();
        }
        return shot;
    };
    const Pixels core = draw("core33");
    if (core.rgba.empty()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    const Pixels es = draw("es3");
    if (es.rgba.empty()) GTEST_SKIP() << "no OpenGL ES 3.0 context here";
    ASSERT_EQ(es.width, core.width);
    ASSERT_EQ(es.height, core.height);
    EXPECT_GT(core.In(0.3f, 0.02f, 0.7f, 0.11f, Bright), 150) << "the label is drawn";
    const auto difference =
        testing_support::PixelDifference::Between(core.rgba, es.rgba, core.width);
    EXPECT_LE(difference.largest, 2) << difference;
}

// Level 1's single cell held over the gap: the preview's rim shows around the landing cell (on
// the gap beyond its far edge and on the islands beside it); held over an island, where it does
// not fit, nothing shows around it.
TEST(GameRender, APieceHeldWhereItFitsShowsItsPreviewAroundTheLandingCellAndNowhereElse) {
    WindowGame game;
    if (!game.Open()) GTEST_SKIP() << "no display";
    game.WaitForPlay();
    // The held piece's own shadow falls across one side of the rim (see the shadow test below);
    // this one looks at the preview alone.
    game.session.world().System<RenderSystem>().mainLight()->SetShadows(false);
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    game.input->Press(1, ToScreen(piece.floors().front()->transform().position()))
        .MoveTo(1, ToScreen({0.5f, 0, -6.5f}), 8);
    game.RunFrames(14);
    const Pixels over = game.Shot();
    KeepForViewing(game.session.world().System<RenderSystem>(), "level1-held-over-the-gap.png");

    // Just outside the landing cell (0..1, -7..-6) against the same ground half a unit further out.
    struct Side {
        const char* name;
        Vec3 rim;
        Vec3 plain;
    };
    auto sidesOf = [](float x0, float z0) {
        return std::vector<Side>{{"left", {x0 - 0.07f, 0, z0 + 0.5f}, {x0 - 0.6f, 0, z0 + 0.5f}},
                                 {"right", {x0 + 1.07f, 0, z0 + 0.5f}, {x0 + 1.6f, 0, z0 + 0.5f}},
                                 {"far", {x0 + 0.5f, 0, z0 + 1.07f}, {x0 + 0.5f, 0, z0 + 1.6f}}};
    };
    for (const Side& side : sidesOf(0, -7)) {
        EXPECT_GT(Brightness(over.At(ToScreen(side.rim))),
                  Brightness(over.At(ToScreen(side.plain))) + 60)
            << side.name;
    }

    game.input->MoveTo(1, ToScreen({-1.5f, 0, -6.5f}), 8);  // the island left of the gap
    game.RunFrames(14);
    const Pixels island = game.Shot();
    for (const Side& side : sidesOf(-2, -7)) {
        EXPECT_LT(std::abs(Brightness(island.At(ToScreen(side.rim))) -
                           Brightness(island.At(ToScreen(side.plain)))),
                  25)
            << side.name;
    }
    game.input->Release(1);
    game.RunFrames(2);
}

// Level 1's piece held over the left island: it looks larger than at rest, and its shadow lies
// on the island beside its landing cell, away from the light, darker than the island further out.
// Dropped where it cannot rest, it glides home and shrinks back.
TEST(GameRender, AHeldPieceLooksLargerAndCastsItsShadowOnTheBoard) {
    WindowGame game;
    if (!game.Open()) GTEST_SKIP() << "no display";
    game.WaitForPlay();
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    const MorvanePuzzle::Floor& cell = *piece.floors().front();
    EXPECT_FLOAT_EQ(cell.animationRoot().localScale().x, 1.f) << "at rest";
    const Vec3 landing{-1.5f, 0, -6.5f};
    game.input->Press(1, ToScreen(cell.transform().position())).MoveTo(1, ToScreen(landing), 8);
    game.RunFrames(14);
    EXPECT_GT(cell.animationRoot().localScale().x, 1.05f) << "held";
    const Pixels held = game.Shot();
    KeepForViewing(game.session.world().System<RenderSystem>(), "level1-held-over-the-island.png");

    // Where the light carries the held cell's centre down to the board, and the way out from
    // under the piece (which covers its landing cell on screen).
    const Vec3 light = game.session.world().System<RenderSystem>().mainLight()->direction();
    const Vec3 centre = cell.transform().position();
    const Vec3 shadow = centre + light * (centre.y / -light.y);
    const Vec2 out = glm::normalize(Vec2(shadow.x - landing.x, shadow.z - landing.z));
    const Vec3 outward{out.x, 0, out.y};
    ASSERT_GT(glm::length(Vec2(shadow.x - landing.x, shadow.z - landing.z)), 0.1f)
        << "the light sets the shadow beside the landing cell";
    const Vec3 beneath = shadow + outward * 0.45f, beside = shadow + outward * 1.4f;
    EXPECT_LT(Brightness(held.At(ToScreen(beneath))) + 60, Brightness(held.At(ToScreen(beside))));

    game.input->Release(1);
    game.RunFrames(30);
    EXPECT_FLOAT_EQ(cell.animationRoot().localScale().x, 1.f) << "home again";
}

// Level 1 won as a player wins it, the piece dropped into the gap: once the walker is home the
// level-complete confetti flies over the board in its colours, in front of the banner's ribbon.
TEST(GameRender, ConfettiFliesOverTheBoardAndInFrontOfTheBannerAfterAWin) {
    WindowGame game;
    if (!game.Open()) GTEST_SKIP() << "no display";
    game.WaitForPlay();
    const Pixels before = game.Shot();
    MorvanePuzzle::Morvane& piece = *game.level().morvanes().front();
    game.input->Press(1, ToScreen(piece.floors().front()->transform().position()))
        .MoveTo(1, ToScreen({0.5f, 0, -6.5f}), 8)
        .Wait(8)
        .Release(1);
    // Steady sixtieths of a second, so the burst is as far along however slow the machine is.
    constexpr float kFrame = 1.f / 60;
    for (int i = 0;
         i < 600 && game.session.manager().state() != Olvarn::Prototype::Manager::State::GameOver;
         ++i) {
        game.RunFrames(1, kFrame);
    }
    ASSERT_EQ(game.session.manager().state(), Olvarn::Prototype::Manager::State::GameOver);
    game.RunFrames(20, kFrame);  // the burst has spread
    const Pixels after = game.Shot();
    KeepForViewing(game.session.world().System<RenderSystem>(), "level1-won.png");

    auto* look = game.session.world().FindObjectOfType<MorvanePuzzle::LevelLook>();
    ASSERT_NE(look, nullptr);
    // The confetti's pink and its blue: colours level 1 itself and the banner never show.
    auto confetti = [](Color32 c) {
        return (c.r > 170 && c.g < 90 && c.b > 100) ||
               (c.r < 110 && c.g < 150 && c.b > 200 && c.b > c.g + 80);
    };
    EXPECT_LT(before.In(0, 0, 1, 1, confetti), 20) << "no confetti while playing";
    EXPECT_GT(after.In(0, 0, 1, 1, confetti), 150);
    // The ribbon: the rows whose first pixel is its yellow.
    auto ribbon = [](Color32 c) { return c.r > 230 && c.g > 160 && c.g < 215 && c.b < 90; };
    int top = after.height, bottom = -1;
    for (int y = 0; y < after.height; ++y) {
        if (ribbon(after.Pixel(0, y))) {
            top = std::min(top, y);
            bottom = y;
        }
    }
    ASSERT_GT(bottom - top, 40) << "the banner shows";
    const auto rows = [&](int y) {
        return static_cast<float>(y) / static_cast<float>(after.height);
    };
    EXPECT_GT(after.In(0, rows(top), 1, rows(bottom + 1), confetti), 40)
        << "confetti in front of the ribbon";
}
