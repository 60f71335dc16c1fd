// The toolkit's showcase scene, walked page by page headless: every page is reached by tapping
// the on-screen "next" button through the scripted pointer input, and its piece is seen working.
#include <gtest/gtest.h>

#include "app/game/GameSession.h"
#include "app/showcase/ShowcaseBot.h"
#include "app/showcase/ShowcaseDrivers.h"
#include "app/showcase/ShowcasePages.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Text.h"
#include "src/Toolkit/Visuals/DoodleCollider2DMaker.h"
#include "src/Toolkit/Visuals/Tilter.h"
#include "src/Toolkit/Visuals/TwoPointArrow.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

struct ShowcaseRun {
    explicit ShowcaseRun(const std::filesystem::path& data)
        : options(Options(data)), session(options), host(session.world(), options) {
        auto source = std::make_unique<ScriptedInputSource>();
        input = source.get();
        session.world().System<InputSystem>().SetSource(std::move(source));
        bot = std::make_unique<Showcase::ShowcaseBot>(session.world(), *input);
    }
    static HostOptions Options(const std::filesystem::path& data) {
        HostOptions o;
        o.headless = true;
        o.dataDirectory = data.string();
        o.fresh = true;
        o.seed = 1;
        o.scene = "showcase";
        return o;
    }
    Showcase::ShowcasePages& pages() const { return bot->pages(); }
    SceneObject& page() const { return pages().page(pages().pageIndex()); }
    // Taps the button that turns by `step` and waits until the page changed.
    void Turn(int step) {
        const int before = pages().pageIndex();
        bot->Tap(step);
        ASSERT_TRUE(host.RunUntil([&] { return pages().pageIndex() != before; }, 10)) << "the tap turned no page";
    }
    template <class T>
    T& OnPage() const {
        T* found = page().GetComponentInChildren<T>();
        EXPECT_NE(found, nullptr) << page().name();
        return *found;
    }
    Transform& Find(std::string_view path) const {
        Transform* found = page().transform().Find(path);
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }
    static Vec2 Screen(Vec3 world) { return Vec2(Camera::Main()->WorldToScreenPoint(world)); }
    void Run(int frames) { host.RunFrames(frames); }

    HostOptions options;
    game::GameSession session;
    HeadlessHost host;
    ScriptedInputSource* input = nullptr;
    std::unique_ptr<Showcase::ShowcaseBot> bot;
};

int LiveParticles(const Transform& system) { return system.sceneObject().GetComponent<ParticleSystem>()->particleCount(); }

}  // namespace

TEST(Showcase, EveryPageIsReachedByItsButtonsAndShowsItsPieceWorking) {
    testing_support::TempDirectory data;
    ShowcaseRun run(data.path());
    ASSERT_EQ(run.pages().pageCount(), 6);
    ASSERT_EQ(run.pages().pageIndex(), 0);
    Text* title = nullptr;
    for (Text* text : run.session.world().FindObjectsOfType<Text>()) {
        if (text->sceneObject().name() == "Title") title = text;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "1/6  Particles");

    // Particles: every kind plays from its queue, the position queue and the rotator too.
    run.Run(60);
    EXPECT_EQ(run.page().name(), "Particles");
    EXPECT_GT(run.OnPage<Showcase::ParticleShowcase>().rounds(), 1);
    for (const char* kind : {"Sparkle", "Smoke", "Stars", "Play Queue/Ring", "Rotator/Left"}) {
        EXPECT_GT(LiveParticles(run.Find(kind)), 0) << kind;
    }
    EXPECT_EQ(run.Find("Play Queue/Ring").position().y, -1.6f) << "moved to the queued positions";
    EXPECT_NE(run.Find("Rotator/Left").sceneObject().GetComponent<ParticleSystem>()->startRotation().min, 0.f);

    // Frame rate: the view shows the figure; the pinned square stays last in its row.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Frame rate");
    run.Run(70);
    const std::string shown = run.Find("Canvas/FPS").sceneObject().GetComponent<Text>()->text();
    EXPECT_TRUE(shown == "FPS:60" || shown == "FPS:61") << shown;
    Transform& row = run.Find("Canvas/Row");
    EXPECT_EQ(row.GetChild(row.childCount() - 1).sceneObject().name(), "Red");

    // Ragdoll: it stands, falls as a ragdoll and gets up on the animation again.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Ragdoll");
    run.Run(60);
    auto& ragdoll = run.OnPage<Showcase::RagdollShowcase>();
    Transform& head = *ragdoll.character().GetBoneTransform(HumanBone::Head);
    EXPECT_GT(head.position().y, 1.5f) << "standing";
    ASSERT_TRUE(run.host.RunUntil([&] { return ragdoll.fallen(); }, 120));
    run.Run(120);
    EXPECT_LT(head.position().y, 0.7f) << "lying on the ground";
    ASSERT_TRUE(run.host.RunUntil([&] { return !ragdoll.fallen(); }, 120));
    run.Run(2);
    EXPECT_GT(head.position().y, 1.5f) << "up again";

    // Doodle: a finger draws a line under the dropping balls; it becomes a collider and the
    // next ball comes to rest on it.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Doodle");
    run.input->Press(0, ShowcaseRun::Screen({-3, -1.5f, 0})).MoveTo(0, ShowcaseRun::Screen({0, -2.5f, 0}), 10).Wait(10)
        .MoveTo(0, ShowcaseRun::Screen({3, -1.5f, 0}), 10).Wait(10).Release(0);
    ASSERT_TRUE(run.host.RunUntil([&] { return run.input->idle(); }, 60));
    auto& maker = run.OnPage<Olvarn::DoodleCollider2DMaker>();
    ASSERT_EQ(maker.drawnMeshes().size(), 1u);
    EXPECT_GE(maker.lastDrawPoints().size(), 20u);
    Transform& balls = run.Find("Balls");
    run.Run(240);
    ASSERT_GT(balls.childCount(), 0);
    int resting = 0;
    for (int i = 0; i < balls.childCount(); ++i) {
        const Transform& ball = balls.GetChild(i);
        const float y = ball.position().y;
        const float speed = glm::length(ball.sceneObject().GetComponent<RigidBody2D>()->velocity());
        resting += y > -2.9f && y < -1.f && speed < 0.5f;
    }
    EXPECT_GT(resting, 0) << "a ball lies on the drawn line";

    // Arrow and tilt: dragging a handle re-aims the arrow; the block keeps its tilt as its
    // parent turns.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Arrow and tilt");
    run.Run(2);
    Transform& to = run.Find("To");
    run.input->Drag(1, ShowcaseRun::Screen(to.position()), ShowcaseRun::Screen({1.5f, -1.5f, 0}), 12);
    ASSERT_TRUE(run.host.RunUntil([&] { return run.input->idle(); }, 60));
    run.Run(2);
    EXPECT_LT(glm::distance(to.position(), Vec3(1.5f, -1.5f, 0)), 0.05f) << "the handle followed the finger";
    const Vec3 from = run.Find("From").position();
    EXPECT_NEAR(run.Find("Arrow/Body").localScale().z, glm::distance(from, to.position()), 1e-3f);
    EXPECT_NEAR(run.OnPage<Olvarn::TwoPointArrow>().to().x, 1.5f, 0.05f);
    Transform& tilted = run.Find("Turntable/Tilted");
    EXPECT_NEAR(std::abs(glm::dot(tilted.rotation(), QuatFromEulerDegrees({0, 0, 30}) * tilted.parent()->rotation())), 1.f, 1e-5f);
    EXPECT_GT(std::abs(tilted.parent()->localEulerAngles().y), 1.f) << "the turntable turns";

    // View culling: the orbiting cubes are drawn only while in view.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "View culling");
    run.Run(30);
    auto& culling = run.OnPage<Showcase::CullingShowcase>();
    EXPECT_EQ(culling.totalCount(), 12);
    EXPECT_GT(culling.visibleCount(), 0);
    EXPECT_LT(culling.visibleCount(), 12);
    EXPECT_EQ(run.Find("Canvas/Drawn").sceneObject().GetComponent<Text>()->text(),
              "drawn " + std::to_string(culling.visibleCount()) + " of 12");

    // Past the last page comes the first again, and back again to the last.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Particles");
    EXPECT_EQ(title->text(), "1/6  Particles");
    run.Turn(-1);
    EXPECT_EQ(run.page().name(), "View culling");
}
