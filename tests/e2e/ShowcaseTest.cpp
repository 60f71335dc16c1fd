// The toolkit's showcase scene, walked page by page headless: every page is reached by tapping
// the on-screen "next" button through the scripted pointer input, and its piece is seen working;
// last the debug page's reload key starts the showcase over.
#include <gtest/gtest.h>

#include <set>

#include "app/game/GameSession.h"
#include "app/showcase/ShowcaseBot.h"
#include "app/showcase/ShowcaseDebugDrivers.h"
#include "app/showcase/ShowcaseDrivers.h"
#include "app/showcase/ShowcasePages.h"
#include "app/showcase/ShowcaseVisualDrivers.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/Toolkit/Visuals/DoodleCollider2DMaker.h"
#include "src/Toolkit/Visuals/PowerOf2.h"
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
        ASSERT_TRUE(host.RunUntil([&] { return pages().pageIndex() != before; }, 10))
            << "the tap turned no page";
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

int LiveParticles(const Transform& system) {
    return system.sceneObject().GetComponent<ParticleSystem>()->particleCount();
}

}  // namespace

TEST(Showcase, EveryPageIsReachedByItsButtonsAndShowsItsPieceWorking) {
    testing_support::TempDirectory data;
    ShowcaseRun run(data.path());
    ASSERT_EQ(run.pages().pageCount(), 12);
    ASSERT_EQ(run.pages().pageIndex(), 0);
    Text* title = nullptr;
    for (Text* text : run.session.world().FindObjectsOfType<Text>()) {
        if (text->sceneObject().name() == "Title") title = text;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "1/12  Particles");

    // Particles: every kind plays from its queue, the position queue and the rotator too.
    run.Run(60);
    EXPECT_EQ(run.page().name(), "Particles");
    EXPECT_GT(run.OnPage<Showcase::ParticleShowcase>().rounds(), 1);
    for (const char* kind : {"Sparkle", "Smoke", "Stars", "Play Queue/Ring", "Rotator/Left"}) {
        EXPECT_GT(LiveParticles(run.Find(kind)), 0) << kind;
    }
    EXPECT_EQ(run.Find("Play Queue/Ring").position().y, -1.6f) << "moved to the queued positions";
    EXPECT_NE(
        run.Find("Rotator/Left").sceneObject().GetComponent<ParticleSystem>()->startRotation().min,
        0.f);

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
    run.input->Press(0, ShowcaseRun::Screen({-3, -1.5f, 0}))
        .MoveTo(0, ShowcaseRun::Screen({0, -2.5f, 0}), 10)
        .Wait(10)
        .MoveTo(0, ShowcaseRun::Screen({3, -1.5f, 0}), 10)
        .Wait(10)
        .Release(0);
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
    run.input->Drag(1, ShowcaseRun::Screen(to.position()), ShowcaseRun::Screen({1.5f, -1.5f, 0}),
                    12);
    ASSERT_TRUE(run.host.RunUntil([&] { return run.input->idle(); }, 60));
    run.Run(2);
    EXPECT_LT(glm::distance(to.position(), Vec3(1.5f, -1.5f, 0)), 0.05f)
        << "the handle followed the finger";
    const Vec3 from = run.Find("From").position();
    EXPECT_NEAR(run.Find("Arrow/Body").localScale().z, glm::distance(from, to.position()), 1e-3f);
    EXPECT_NEAR(run.OnPage<Olvarn::TwoPointArrow>().to().x, 1.5f, 0.05f);
    Transform& tilted = run.Find("Turntable/Tilted");
    EXPECT_NEAR(std::abs(glm::dot(tilted.rotation(),
                                  QuatFromEulerDegrees({0, 0, 30}) * tilted.parent()->rotation())),
                1.f, 1e-5f);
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

    // Labels: the sprite label counts up, the power-of-two label doubles in its short form.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Labels");
    auto& labels = run.OnPage<Showcase::LabelShowcase>();
    run.Run(30);
    auto& counter =
        *run.Find("Canvas/Counter Label").sceneObject().GetComponent<Olvarn::SpriteLabel>();
    const int counted = labels.count();
    EXPECT_GT(counted, 1);
    EXPECT_EQ(counter.text(), std::to_string(counted));
    ASSERT_TRUE(run.host.RunUntil([&] { return labels.exponent() == 12; }, 600));
    auto* power = run.page().GetComponentInChildren<Olvarn::Pow2Label>();
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->sceneObject().name(), "4k") << "named by its short form";
    const auto& shownPower = *power->sceneObject().GetComponent<Olvarn::SpriteLabel>();
    EXPECT_EQ(shownPower.text(), "4k");
    EXPECT_EQ(shownPower.images().front()->color(), Olvarn::PowerOf2::GetColor(12));
    EXPECT_GT(labels.count(), counted);
    EXPECT_EQ(counter.text(), std::to_string(labels.count()));

    // Placers: a copy in every cell of the 4 x 4 grid; 10 to 15 in free cells of the 6 x 6 one.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Placers");
    run.Run(2);
    Transform& grid = run.Find("Grid");
    ASSERT_EQ(grid.childCount(), 16);
    EXPECT_EQ(grid.GetChild(0).sceneObject().name(), "GridCube(0, 0, 0)");
    EXPECT_EQ(grid.GetChild(15).sceneObject().name(), "GridCube(3, 0, 3)");
    EXPECT_NEAR(grid.GetChild(0).localPosition().x, -1.05f, 1e-4f) << "cell centres 0.7 apart";
    Transform& scattered = run.Find("Random");
    EXPECT_GE(scattered.childCount(), 10);
    EXPECT_LT(scattered.childCount(), 16);
    std::set<std::pair<int, int>> cells;
    for (int i = 0; i < scattered.childCount(); ++i) {
        const Vec3 at = scattered.GetChild(i).localPosition();
        EXPECT_LE(std::abs(at.x), 1.4f);
        EXPECT_LE(std::abs(at.z), 1.4f);
        cells.insert(
            {static_cast<int>(std::lround(at.x * 10)), static_cast<int>(std::lround(at.z * 10))});
    }
    EXPECT_EQ(static_cast<int>(cells.size()), scattered.childCount())
        << "each in a cell of its own";

    // Heap: 60 blocks in the box, heaped anew every few seconds.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Heap");
    auto& heaper = run.OnPage<Olvarn::Heaper>();
    auto& heaping = run.OnPage<Showcase::HeapShowcase>();
    run.Run(2);
    ASSERT_EQ(heaper.heaped().size(), 60u);
    const Bounds box = heaper.GetBounds();
    const Vec3 first = heaper.heaped().front()->transform().position();
    for (const auto& block : heaper.heaped()) {
        const Vec3 at = block->transform().position();
        EXPECT_TRUE(
            glm::all(glm::lessThanEqual(glm::abs(at - box.center), box.extents + Vec3(1e-4f))))
            << at.x << " " << at.y;
    }
    const int heaps = heaping.heaps();
    ASSERT_TRUE(run.host.RunUntil([&] { return heaping.heaps() > heaps; }, 400));
    ASSERT_EQ(heaper.heaped().size(), 60u);
    EXPECT_NE(heaper.heaped().front()->transform().position(), first) << "a new heap";
    EXPECT_EQ(run.Find("Heap").childCount(), 60) << "the last heap's blocks were replaced";

    // Gauge: pops in, its bar fills while turning from green to red, pops out, and again; the
    // swatches change colour together each round.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Gauge");
    auto& gauging = run.OnPage<Showcase::GaugeShowcase>();
    SceneObject& gauge = run.Find("Canvas/Gauge").sceneObject();
    auto& bar = *run.Find("Canvas/Gauge/Bar").sceneObject().GetComponent<Image>();
    const auto filled = [&] {
        return bar.rectTransform().rect().width /
               run.Find("Canvas/Gauge").sceneObject().GetComponent<RectTransform>()->rect().width;
    };
    ASSERT_TRUE(run.host.RunUntil([&] { return gauging.rounds() == 1; }, 400)) << "a fresh round";
    run.Run(30);
    EXPECT_TRUE(gauge.activeSelf());
    const float early = filled();
    const Color earlyColour = bar.color();
    run.Run(60);
    EXPECT_GT(filled(), early + 0.2f);
    EXPECT_GT(bar.color().r, earlyColour.r);
    EXPECT_LT(bar.color().g, earlyColour.g);
    auto swatch = [&](int i) {
        return run.Find("Canvas/Swatches/Swatch " + std::to_string(i))
            .sceneObject()
            .GetComponent<Image>()
            ->color();
    };
    const Color roundColour = swatch(1);
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(swatch(i), roundColour);
    ASSERT_TRUE(run.host.RunUntil([&] { return !gauge.activeSelf(); }, 200)) << "popped out";
    ASSERT_TRUE(run.host.RunUntil([&] { return gauge.activeSelf(); }, 200)) << "and in again";
    EXPECT_NE(swatch(3), roundColour);

    // Debug: four fingers held in the corners open the hidden command after its three seconds;
    // the cube grows while pressed and bounces back.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Debug");
    Text& opened = *run.Find("Canvas/Opened").sceneObject().GetComponent<Text>();
    Text& hold = *run.Find("Canvas/Hold").sceneObject().GetComponent<Text>();
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    run.input->Press(1, {4, h - 4}).Press(2, {w - 4, h - 4}).Press(3, {4, 4}).Press(4, {w - 4, 4});
    run.Run(120);
    EXPECT_EQ(opened.text(), "hidden command opened: 0");
    EXPECT_EQ(hold.text().rfind("hold the four corners: 1.9", 0), 0u) << hold.text();
    run.Run(62);
    EXPECT_EQ(opened.text(), "hidden command opened: 1");
    for (int finger = 1; finger <= 4; ++finger) run.input->Release(finger);
    run.Run(3);
    EXPECT_EQ(hold.text(), "hold the four corners: 0 of 3 s");
    EXPECT_EQ(run.page().name(), "Debug") << "the corner touches pressed no button";

    Transform& cube = run.Find("Press Me");
    run.input->Press(1, ShowcaseRun::Screen(cube.position()));
    run.Run(2);
    EXPECT_EQ(cube.localScale(), Vec3(1.25f));
    run.input->Release(1);
    run.Run(4);
    EXPECT_GT(cube.localScale().x, 1.25f);
    run.Run(30);
    EXPECT_EQ(cube.localScale(), Vec3(1.6f)) << "back to its own scale";

    // Relays: the metronome's animation events reach the boards through the scene's calls, the
    // animator's random pick moves the marker, and the pad counts the balls that land on it.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Relays");
    run.Run(600);
    const std::string relayed =
        run.Find("Canvas/Relayed").sceneObject().GetComponent<Text>()->text();
    EXPECT_TRUE(relayed == "animation event with a string: tick" ||
                relayed == "animation event with a string: tock")
        << relayed;
    auto beats = [&] {
        return run.Find("Canvas/Beats")
            .sceneObject()
            .GetComponent<Showcase::MessageBoard>()
            ->count();
    };
    EXPECT_GE(beats(), 18) << "two a second";
    const auto& seen = run.OnPage<Showcase::RandomStateView>().seen();
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    const float marker = run.Find("Chooser/Marker").localPosition().x;
    EXPECT_TRUE(marker == -1.6f || marker == 0.f || marker == 1.6f) << marker;
    const int hits = run.OnPage<Showcase::ContactShowcase>().hits();
    EXPECT_GE(hits, 3);
    EXPECT_EQ(run.Find("Canvas/Contact count")
                  .sceneObject()
                  .GetComponent<Text>()
                  ->text()
                  .rfind("contacts: " + std::to_string(hits), 0),
              0u);

    // Past the last page comes the first again, and back again to the last.
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Particles");
    EXPECT_EQ(title->text(), "1/12  Particles");
    run.Turn(-1);
    EXPECT_EQ(run.page().name(), "Relays");

    // The debug page's R key reloads the showcase: fresh pages, from the first.
    run.Turn(-1);
    EXPECT_EQ(run.page().name(), "Debug");
    const Handle<Showcase::ShowcasePages> before(&run.pages());
    run.input->KeyDown(Key::R).Wait(1).KeyUp(Key::R);
    ASSERT_TRUE(run.host.RunUntil([&] { return !before.IsAlive(); }, 10));
    run.Run(2);
    EXPECT_EQ(run.pages().pageIndex(), 0);
    EXPECT_EQ(run.page().name(), "Particles");
    run.Turn(1);
    EXPECT_EQ(run.page().name(), "Frame rate") << "its buttons turn the new pages";
}
