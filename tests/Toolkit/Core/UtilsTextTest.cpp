/*
 * Checks the text, colour, tween and user interface helpers of Utils on real engine objects. Text
 * and colour helpers are called directly and compared exactly. A tween test starts a tween, lets
 * Run step the World past its duration and then reads the target. Canvas tests run at a fixed
 * screen size. The screen size and the application identifier outlive a single test, so they are
 * put back afterwards.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/Toolkit/Core/UtilsText.h"

namespace {

using engine::Color;
using engine::Vec3;
namespace Utils = Olvarn::Utils;

// The tolerance is a parameter because positions in screen pixels need a wider one than unit
// directions.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ---- Text ----

struct SnakeCase {
    const char* text;
    const char* snake;
};
class SnakeCases : public ::testing::TestWithParam<SnakeCase> {};
TEST_P(SnakeCases, SplitOnlyALowerLetterFollowedByAnUpperOne) {
    EXPECT_EQ(Utils::ToSnakeCase(GetParam().text), GetParam().snake);
}
// An underscore goes in only where a lower-case letter is directly followed by an upper-case one,
// and the text is then lower-cased. "aBcD" splits at aB and cD into "a_bc_d". "ABCWord" has no
// such pair, and neither a digit nor a Japanese character before a capital counts as one.
INSTANTIATE_TEST_SUITE_P(Texts, SnakeCases,
                         ::testing::Values(SnakeCase{"playerName", "player_name"},
                                           SnakeCase{"aBcD", "a_bc_d"},
                                           SnakeCase{"ABCWord", "abcword"}, SnakeCase{"", ""},
                                           SnakeCase{"already_snake", "already_snake"},
                                           SnakeCase{"x1Y", "x1y"},
                                           SnakeCase{"levelCompleteCount", "level_complete_count"},
                                           SnakeCase{"名前Name", "名前name"}));

TEST(RichText, TagsWrapTheText) {
    EXPECT_EQ(Utils::ToRichTextSpriteName("coin"), "<sprite name=\"coin\">");
    EXPECT_EQ(Utils::WrapColorTag("x", {1, 0, 0, 1}), "<color=#FF0000>x</color>");
    EXPECT_EQ(Utils::WrapColorTag("x", {1, 0, 0, 0.2f}), "<color=#FF0000>x</color>") << "no alpha";
    EXPECT_EQ(Utils::WrapSizeTag("x", 40), "<size=40>x</size>");
}

TEST(ItemLists, JoinWithCommasOrEndEachLine) {
    // The comma stands between items only, while ToArrayStr ends each item with a newline, the
    // last one included.
    EXPECT_EQ(Utils::ToStringByItem(std::vector<int>{1, 2, 3}), "1, 2, 3");
    EXPECT_EQ(Utils::ToStringByItem(std::vector<int>{}), "");
    EXPECT_EQ(Utils::ToStringByItem(std::vector<std::string>{"a"}), "a");
    EXPECT_EQ(Utils::ToStringByItem(std::vector<float>{1.5f, 2}), "1.5, 2");
    EXPECT_EQ(Utils::ToArrayStr(std::vector<int>{1, 2, 3}), "1\n2\n3\n");
    EXPECT_EQ(Utils::ToArrayStr(std::vector<int>{}), "");
}

TEST(ItemLists, NamesDownTheHierarchy) {
    engine::World world;
    engine::SceneObject& a = world.CreateObject("A");
    engine::SceneObject& b = world.CreateObject("B", &a.transform());
    engine::SceneObject& c = world.CreateObject("C", &b.transform());
    // The path runs from the root down to the object itself, and a root object is just its own
    // name.
    EXPECT_EQ(Utils::GetNameWithHierarchy(c.transform()), "A/B/C");
    EXPECT_EQ(Utils::GetNameWithHierarchy(a.transform()), "A");
}

// ---- Colours ----

TEST(Colours, HexadecimalRoundsHalvesToEvenAndClamps) {
    // 0.25 * 255 = 63.75 rounds to 64, hexadecimal 40. 0.5 * 255 = 127.5 goes to the even
    // neighbour 128, hexadecimal 80.
    EXPECT_EQ(Utils::ColorToHex(Color{1, 0.25f, 0.5f, 1}, false), "FF4080");
    EXPECT_EQ(Utils::ColorToHex(Color{1, 0.25f, 0.5f, 1}, true), "FF4080FF");
    // 2 is clamped to FF and -1 to 00. NaN compares false with both limits, so an ordinary clamp
    // would let it through, yet it has to come out as 00.
    EXPECT_EQ(Utils::ColorToHex(Color{2, -1, std::numeric_limits<float>::quiet_NaN(), 0}, true),
              "FF000000");
    // A Color32 already holds bytes, so nothing is rounded, but small values need a leading zero:
    // 0x0A gives "0A".
    EXPECT_EQ(Utils::ColorToHex(engine::Color32{0x0A, 0xB0, 0xC3, 0x7F}, true), "0AB0C37F");
}

TEST(Colours, TransparencyOfGraphicsSpritesAndMaterials) {
    engine::World world;
    // The Color form returns a changed copy. The forms for images, sprites and materials change
    // the object in place and keep its red, green and blue.
    EXPECT_EQ(Utils::SetAlpha(Color{0.1f, 0.2f, 0.3f, 1}, 0.5f), (Color{0.1f, 0.2f, 0.3f, 0.5f}));
    auto& image = world.CreateObject("Image").AddComponent<engine::Image>();
    image.SetColor({1, 0, 0, 1});
    Utils::SetAlpha(image, 0.25f);
    EXPECT_EQ(image.color(), (Color{1, 0, 0, 0.25f}));
    auto& sprite = world.CreateObject("Sprite").AddComponent<engine::SpriteRenderer>();
    Utils::SetAlpha(sprite, 0);
    EXPECT_EQ(sprite.color(), (Color{1, 1, 1, 0}));
    engine::Material material;
    material.SetColor({0, 1, 0, 1});
    Utils::SetAlpha(material, 0.5f);
    EXPECT_EQ(material.color(), (Color{0, 1, 0, 0.5f}));
}

TEST(Colours, EmissionTurnsItsKeywordOn) {
    engine::Material material;
    // The setter enables the keyword itself, so callers need no separate step for it.
    Utils::SetEmmisionColor(material, {0.5f, 0, 0, 1});
    EXPECT_TRUE(material.IsKeywordEnabled("EMISSION"));
    EXPECT_EQ(Utils::GetEmmisionColor(material), (Color{0.5f, 0, 0, 1}));
    Utils::SetBaseColor(material, {0, 0, 1, 1});
    EXPECT_EQ(Utils::GetBaseColor(material), (Color{0, 0, 1, 1}));
}

// ---- Tweens ----

class Tweens : public ::testing::Test {
protected:
    // Advances in whole frames of 1/60 second, so the time covered can exceed the request by a
    // frame. Tests that expect a finished tween therefore run well past its duration.
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 1.f / 60) world.RunFrame(1.f / 60);
    }
    engine::World world;
};

TEST_F(Tweens, MaterialColoursReachTheirEnd) {
    auto material = std::make_shared<engine::Material>();
    Utils::SetBaseColor(*material, {0, 0, 0, 1});
    engine::Tween base = Utils::DOBaseColor(material, {1, 1, 1, 1}, 0.5f);
    engine::Tween glow = Utils::DOEmmison(material, {0, 1, 0, 1}, 0.5f);
    Run(0.25f);
    // Only the open range between start and end is checked, so the test does not depend on the
    // easing curve.
    const Color halfway = Utils::GetBaseColor(*material);
    EXPECT_GT(halfway.r, 0.f);
    EXPECT_LT(halfway.r, 1.f);
    Run(0.5f);
    EXPECT_EQ(Utils::GetBaseColor(*material), (Color{1, 1, 1, 1}));
    EXPECT_EQ(Utils::GetEmmisionColor(*material), (Color{0, 1, 0, 1}));
    EXPECT_TRUE(material->IsKeywordEnabled("EMISSION"));
    // A tween that has run out is no longer active, even while a handle to it is still held.
    EXPECT_FALSE(base.IsActive());
    EXPECT_FALSE(glow.IsActive());
}

TEST_F(Tweens, ForwardTurnsTowardsTheNewDirection) {
    engine::Transform& t = world.CreateObject("Arrow").transform();
    Utils::DOForward(t, {1, 0, 0}, 0.5f);
    Run(1);
    ExpectNear(t.forward(), {1, 0, 0});
    // Straight behind: the blend passes through zero and the rotation is kept there.
    Utils::DOForward(t, {-1, 0, 0}, 0.5f);
    Run(1);
    ExpectNear(t.forward(), {-1, 0, 0});
}

TEST_F(Tweens, PointSetsScaleAboutTheirCentre) {
    auto& line = world.CreateObject("Line").AddComponent<engine::LineRenderer>();
    line.SetPositions(std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}});
    // The centre is passed in, not derived from the points. With a factor of 0.5 about x = 1, the
    // point at 0 moves to 1 + (0 - 1) * 0.5 = 0.5.
    Utils::DOScale(line, {1, 0, 0}, 0.5f, 0.5f);
    std::vector<Vec3> points{{0, 0, 0}, {2, 0, 0}, {1, 4, 0}};
    // The vector is changed in place while frames run, so it must outlive the tween. Doubling
    // about (1, 0, 0) takes (1, 4, 0) to (1, 8, 0).
    Utils::DOScale(points, {1, 0, 0}, 2.f, 0.5f);
    Run(1);
    ExpectNear(line.GetPosition(0), {0.5f, 0, 0});
    ExpectNear(line.GetPosition(1), {1.5f, 0, 0});
    ExpectNear(points[0], {-1, 0, 0});
    ExpectNear(points[2], {1, 8, 0});
}

TEST_F(Tweens, KillStopsOnlyPlayingTweensAndAlwaysEmptiesTheVariable) {
    float value = 0;
    engine::Tween playing =
        engine::To([&] { return value; }, [&](float v) { value = v; }, 1.f, 1.f);
    // A second handle to the same tween shows that Kill ended the tween itself and did not merely
    // clear the variable.
    engine::Tween held = playing;
    Utils::Kill(playing);
    EXPECT_FALSE(playing.IsSet());
    EXPECT_FALSE(held.IsActive());

    engine::Tween paused =
        engine::To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.5f);
    paused.Pause();
    engine::Tween keep = paused;
    Utils::Kill(paused);
    EXPECT_FALSE(paused.IsSet());
    EXPECT_TRUE(keep.IsActive()) << "a paused tween is not killed";
    // Kill only let go of the paused tween, so another handle can still resume it and bring value
    // to 1.
    keep.Play();
    Run(1);
    EXPECT_EQ(value, 1.f);

    engine::Sequence sequence = engine::NewSequence().AppendInterval(1);
    engine::Sequence first = sequence;
    // The old sequence is killed and a new one stored in the same variable. The returned reference
    // is that variable, so calls can be chained onto it.
    engine::Sequence& fresh = Utils::KillAndNew(sequence);
    EXPECT_EQ(&fresh, &sequence);
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(sequence.IsActive());
    Utils::Kill(sequence);
    EXPECT_FALSE(sequence.IsSet());
    engine::Tween empty;
    // A handle that was never set is accepted and stays unset.
    Utils::Kill(empty);
    EXPECT_FALSE(empty.IsSet());
}

// ---- User interface and build ----

class OnCanvas : public ::testing::Test {
protected:
    void SetUp() override { engine::Screen::SetSize(400, 800); }
    void TearDown() override {
        // The world is shut down first, so its canvases are finished with before the screen size
        // changes. Without the reset, 400 by 800 would carry over into later tests.
        world.Shutdown();
        engine::Screen::Reset();
    }
    engine::World world;
};

TEST_F(OnCanvas, GaugeBarSpansItsShareOfTheParentInsideItsMargins) {
    auto& canvas = world.CreateObject("Canvas").AddComponent<engine::Canvas>();
    auto& frame =
        world.CreateObject("Frame", &canvas.transform()).AddComponent<engine::RectTransform>();
    frame.SetSizeDelta({200, 20});
    auto& bar = world.CreateObject("Bar", &frame.transform()).AddComponent<engine::RectTransform>();
    // Both anchors sit at x = 0, so the bar takes no width from its parent and starts with none,
    // as both offsets are 10.
    bar.SetAnchors({0, 0}, {0, 1});
    bar.SetPivot({0, 0.5f});
    bar.SetOffsetMin({10, 0});
    bar.SetOffsetMax({10, 0});
    Utils::SimpleHorizontalGauge(bar, 0.5f);
    EXPECT_FLOAT_EQ(bar.rect().width, 90.f) << "(200 - 2 * 10) * 0.5";
    Utils::SimpleHorizontalGauge(bar, 0.f);
    EXPECT_FLOAT_EQ(bar.rect().width, 0.f);
    bar.SetPivot({1.5f, 0.5f});  // clamped to 1: the right offset counts
    bar.SetOffsetMax({30, 0});
    Utils::SimpleHorizontalGauge(bar, 1.f);
    EXPECT_FLOAT_EQ(bar.rect().width, 140.f) << "200 - 2 * 30";
}

TEST_F(OnCanvas, AttachPutsTheElementOverTheWorldPoint) {
    auto& eye = world.CreateObject("Camera");
    eye.transform().SetPosition({0, 0, -10});
    auto& camera = eye.AddComponent<engine::Camera>();
    auto& canvas = world.CreateObject("Canvas").AddComponent<engine::Canvas>();
    auto& panel =
        world.CreateObject("Panel", &canvas.transform()).AddComponent<engine::RectTransform>();
    // The panel is moved off centre so that a position relative to the canvas differs from one
    // relative to the marker's parent. Mixing up the two would show as an error of (50, 20).
    panel.SetAnchoredPosition({50, 20});
    auto& marker =
        world.CreateObject("Marker", &panel.transform()).AddComponent<engine::RectTransform>();
    world.RunFrame(1.f / 60);
    const Vec3 target{2, 1, 0};
    Utils::AttachOnCanvas(marker.transform(), target);
    const Vec3 screen = camera.WorldToScreenPoint(target);
    // The expected place comes straight from the camera's projection. Its z is a depth, not a
    // canvas position, and is therefore replaced by 0.
    ExpectNear(marker.transform().position(), {screen.x, screen.y, 0}, 1e-2f);
    EXPECT_EQ(marker.transform().localPosition().z, 0.f);

    auto& loose = world.CreateObject("Loose").AddComponent<engine::RectTransform>();
    // The element must already sit below a canvas, otherwise the call throws.
    EXPECT_THROW(Utils::AttachOnCanvas(loose.transform(), target), engine::NullReferenceError);
}

TEST(Build, DevelopmentBuildsCarryDevInTheirIdentifier) {
    const std::string saved = engine::Application::identifier();
    EXPECT_FALSE(Utils::IsDevelopmentBuild()) << "the shipped game";
    // The search for "dev" is case-sensitive and matches anywhere: "devtools" counts although it
    // is no separate suffix, while "Dev" and "DEV" do not.
    for (const auto& [identifier, development] :
         {std::pair{"com.morvane.puzzle.dev", true}, std::pair{"devtools", true},
          std::pair{"com.morvane.Dev", false}, std::pair{"com.morvane.DEV", false}}) {
        engine::Application::SetIdentifier(identifier);
        EXPECT_EQ(Utils::IsDevelopmentBuild(), development) << identifier;
        EXPECT_EQ(Utils::IsDevelopmentBuildOrEditor(), development) << identifier;
    }
    // The checks above are EXPECTs, so a failed one still reaches this line and the identifier is
    // restored.
    engine::Application::SetIdentifier(saved);
}

}  // namespace
