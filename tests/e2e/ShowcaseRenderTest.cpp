// Four showcase pages drawn in a real window by the OpenGL back end, checked by their pixels.
#include <gtest/gtest.h>

#include <functional>

#include "app/game/GameSession.h"
#include "app/showcase/ShowcaseDrivers.h"
#include "app/showcase/ShowcasePages.h"
#include "app/showcase/ShowcaseVisualDrivers.h"
#include "engine/host/WindowHost.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/RenderSystem.h"
#include "src/Toolkit/Visuals/PowerOf2.h"
#include "tests/support/ScreenPixels.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

using Shot = testing_support::ScreenPixels;

// Gives each test its own session, window and data directory. The window stays invisible, with
// vsync and the frame cap off, so frames run as fast as they can be drawn.
class ShowcaseRender : public testing::Test {
protected:
    void SetUp() override {
        options.dataDirectory = data.path().string();
        options.fresh = true;
        options.scene = "showcase";
        // WorldOnly leaves the scene to the LoadScene call below, made once the window host
        // exists.
        session = std::make_unique<game::GameSession>(options, game::GameSession::Start::WorldOnly);
        try {
            host = std::make_unique<WindowHost>(
                session->world(), options,
                WindowHostSettings{.vsync = false, .maxFramesPerSecond = 0, .visible = false});
        } catch (const InvalidOperationError& error) {
            // The skip returns from SetUp, so no scene is loaded and the test body does not run;
            // TearDown still does, with a null host.
            GTEST_SKIP() << "no display: " << error.what();
        }
        session->LoadScene();
        pages = session->world().FindObjectOfType<Showcase::ShowcasePages>();
        ASSERT_NE(pages, nullptr);
    }
    void TearDown() override {
        // The host goes first because it was built on the session's world.
        host.reset();
        session.reset();
    }
    // Shows the page, runs `frames` frames (then, with `ready`, more until it holds, and 2 more).
    Shot ShowAndShoot(int page, int frames, const std::function<bool()>& ready = {}) {
        pages->Show(page);
        for (int i = 0; i < frames; ++i) host->RunFrame();
        if (ready) {
            // `ready` is asked before each extra frame and once more after the loop, so it must
            // bear repeated calls. Running out of the 600 frames fails the test but still yields a
            // shot.
            for (int i = 0; i < 600 && !ready(); ++i) host->RunFrame();
            EXPECT_TRUE(ready());
            host->RunFrame();
            host->RunFrame();
        }
        Shot shot = Shot::Read(session->world().System<RenderSystem>());
        EXPECT_FALSE(shot.rgba.empty());
        return shot;
    }

    // Declared first and so destroyed last: the directory outlives the session and host that were
    // given it.
    testing_support::TempDirectory data;
    HostOptions options;
    std::unique_ptr<game::GameSession> session;
    std::unique_ptr<WindowHost> host;
    // Points into the session's world, so it is not to be used after the session is reset.
    Showcase::ShowcasePages* pages = nullptr;
};

}  // namespace

TEST_F(ShowcaseRender, ParticlesRagdollAndArrowPagesDrawTheirPieces) {
    // Particles: the smoke puff is light grey over the dark page, the stars pink.
    auto* driver = session->world().FindObjectOfType<Showcase::ParticleShowcase>();
    ASSERT_NE(driver, nullptr);
    // The count before the page is shown is the baseline: from 3, the shot waits until the driver
    // reports 5.
    const int rounds = driver->rounds();
    // Just after a round of plays, while its bursts are fresh.
    const Shot particles = ShowAndShoot(0, 1, [&] { return driver->rounds() > rounds + 1; });
    EXPECT_GT(particles.Around({0, 1.8f, 0}, 25,
                               [](Color32 c) { return c.r > 120 && c.g > 120 && c.b > 120; }),
              40)
        << "smoke";
    // Pink means green lags behind both other channels: (200, 120, 180) counts, while smoke grey
    // (150, 150, 150) does not.
    EXPECT_GT(particles.In(0.6f, 0.25f, 1.f, 0.6f,
                           [](Color32 c) { return c.r > c.g + 30 && c.b > c.g + 20; }),
              40)
        << "stars";
    // Guards the counts above: a screen that was bright all over would pass them but fail here.
    EXPECT_EQ(particles.Around({0, -4.5f, 0}, 20, [](Color32 c) { return c.r > 100 || c.g > 100; }),
              0)
        << "empty below";

    // Ragdoll, standing and waving: skin at the head, the blue shirt on the chest, sky beside.
    const Shot ragdoll = ShowAndShoot(2, 4);  // well within its first two seconds of standing
    auto& character = session->world().FindObjectOfType<Showcase::RagdollShowcase>()->character();
    // No frame runs between the shot and these reads, so the bone positions belong to the pose
    // that was drawn.
    const Vec3 head =
        character.GetBoneTransform(HumanBone::Head)->position() + Vec3(0, 0.17f, -0.15f);
    const Vec3 chest =
        character.GetBoneTransform(HumanBone::Spine)->position() + Vec3(0, 0.25f, -0.14f);
    EXPECT_GT(
        ragdoll.Around(head, 4, [](Color32 c) { return c.r > 180 && c.g > 130 && c.b < c.r; }), 30)
        << "head";
    EXPECT_GT(ragdoll.Around(chest, 4, [](Color32 c) { return c.b > c.r + 40; }), 30) << "shirt";
    const Color32 sky =
        ragdoll.At(Vec2(Camera::Main()->WorldToScreenPoint(head + Vec3(1.5f, 0, 0))));
    EXPECT_GT(int{sky.b}, 200) << "sky";

    // Arrow: yellow chevrons on its white strip halfway between the two orange handles.
    const Shot arrow = ShowAndShoot(4, 10);
    SceneObject& page = pages->page(4);
    const Vec3 from = page.transform().Find("From")->position();
    const Vec3 to = page.transform().Find("To")->position();
    EXPECT_GT(arrow.Around((from + to) * 0.5f, 20,
                           [](Color32 c) { return c.r > 180 && c.g > 140 && c.b < 90; }),
              15)
        << "chevrons";
    // The same spot must also hold near-white pixels: (230, 228, 225) counts, but chevron yellow
    // such as (230, 190, 40) fails, its red and green being 40 apart.
    EXPECT_GT(arrow.Around((from + to) * 0.5f, 20,
                           [](Color32 c) {
                               return c.r > 180 && std::abs(c.r - c.g) < 12 &&
                                      std::abs(c.g - c.b) < 12;
                           }),
              30)
        << "strip";
    // Green under 140 keeps this apart from the chevron test, which wants it over 140.
    EXPECT_GT(arrow.Around(to, 5, [](Color32 c) { return c.r > 150 && c.g < 140 && c.b < 90; }), 20)
        << "handle";
}

TEST_F(ShowcaseRender, TheLabelsPageDrawsWhiteDigitsAndPowersOfTwoInTheirExponentsColour) {
    auto* driver = session->world().FindObjectOfType<Showcase::LabelShowcase>(true);
    ASSERT_NE(driver, nullptr);
    const Shot labels = ShowAndShoot(6, 30);
    // Read after the shot, with no frame in between, so the exponent is the one on screen.
    const Color want = Olvarn::PowerOf2::GetColor(driver->exponent());
    // The counter's row (canvas y 170 of 960 above the middle) and the power's (60 below it).
    EXPECT_GT(labels.In(0.3f, 0.28f, 0.7f, 0.36f,
                        [](Color32 c) { return c.r > 220 && c.g > 220 && c.b > 220; }),
              150)
        << "digits";
    // The bands are fractions of the screen height from the top: the counter's row is at (480 -
    // 170) / 960 = 0.32 and the power's at (480 + 60) / 960 = 0.56, each inside its band.
    EXPECT_GT(labels.In(0.2f, 0.52f, 0.8f, 0.60f,
                        [&](Color32 c) {
                            // Bytes are scaled to the 0 to 1 range of `want`; the 0.12 tolerance
                            // is about 30 steps of 255.
                            return std::abs(c.r / 255.f - want.r) < 0.12f &&
                                   std::abs(c.g / 255.f - want.g) < 0.12f &&
                                   std::abs(c.b / 255.f - want.b) < 0.12f;
                        }),
              150)
        << "the power's digits in the colour of exponent " << driver->exponent();
    // This band lies between the two rows, so white here would mean that the digit count above
    // came from something larger than the digits.
    EXPECT_EQ(labels.In(0.3f, 0.38f, 0.7f, 0.45f,
                        [](Color32 c) { return c.r > 220 && c.g > 220 && c.b > 220; }),
              0)
        << "nothing between the rows";
}
