// Sprite number labels, the power-of-two short form and colours, bar gauges and graphic colours.
#include <gtest/gtest.h>

#include "engine/assets/DataFile.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/Toolkit/Core/ToolkitCoreTypes.h"
#include "src/Toolkit/Visuals/Gauge.h"
#include "src/Toolkit/Visuals/GraphicColorController.h"
#include "src/Toolkit/Visuals/Pow2Label.h"
#include "src/Toolkit/Visuals/PowerOf2.h"
#include "src/Toolkit/Visuals/SpriteLabel.h"
#include "tests/support/FieldSetter.h"

using namespace engine;
using Olvarn::PowerOf2;
using testing_support::SetField;

namespace {

// One row of the short-form table. The number is the value itself, unlike GetColor and the
// Pow2Label message, which take an exponent.
struct ShortFormCase {
    std::uint64_t number;
    const char* text;
};

// A bundle of the shipped digit sprites, and the "k" sprite when asked.
std::shared_ptr<Olvarn::CharSpriteBundle> DigitBundle(bool withK = false) {
    std::string pairs;
    for (char c = '0'; c <= '9'; ++c) {
        pairs += Str(R"({"_key": ")", c, R"(", "_value": "Olvarn/Visuals/Characters/char_)", c,
                     R"("},)");
    }
    // The k entry is added in both cases: it closes the list without a trailing comma, and its
    // null value gives a key that exists but has no sprite.
    pairs += withK ? R"({"_key": "k", "_value": "Olvarn/Visuals/Characters/char_k"})"
                   : R"({"_key": "k", "_value": null})";
    return std::dynamic_pointer_cast<Olvarn::CharSpriteBundle>(DataFile::ReadSettingsAsset(
        R"({"type": "CharSpriteBundle", "fields": {"_dict": {"_list": [)" + pairs + "]}}}",
        "DigitBundle.json"));
}

// Builds a SpriteLabel with its two references set by field name: _root, the row under which the
// digit images appear, and _prefab, an Image on a template object. The bundle is left out, so a
// test calls UseBundle before UpdateImages. The types are registered once for the suite, before
// any bundle is read by its type name.
struct Label : testing::Test {
    static void SetUpTestSuite() {
        RegisterRenderTypes();
        Olvarn::RegisterToolkitCoreTypes();
    }
    Label() {
        SceneObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        SceneObject& row = world.CreateObject("Row", &canvas.transform());
        root = &row.AddComponent<RectTransform>();
        SceneObject& prefab = world.CreateTemplateObject("Digit");
        auto& image = prefab.AddComponent<Image>();
        label =
            &world.CreateObject("Label", &canvas.transform()).AddComponent<Olvarn::SpriteLabel>();
        SetField<EngineObject*>(*label, "_root", root);
        SetField<EngineObject*>(*label, "_prefab", &image);
    }
    void UseBundle(std::shared_ptr<Olvarn::CharSpriteBundle> bundle) {
        // The bundle is an asset field, so it is set by visiting the label's fields. The match is
        // by name alone: if _bundle were renamed, nothing would be set and no error would be
        // raised here.
        struct AssetSetter final : PassiveFieldVisitor {
            std::shared_ptr<Asset> asset;
            void VisitAsset(std::string_view name, AssetField& field) override {
                if (name == "_bundle") field.Set(asset);
            }
        } setter;
        setter.asset = std::move(bundle);
        label->VisitFields(setter);
    }
    // The sprites of the active images, in sibling order ("char_1", ...).
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (int i = 0; i < root->transform().childCount(); ++i) {
            Transform& child = root->transform().GetChild(i);
            // Left-over images stay under the root as inactive children, so they are filtered out
            // before the sprite is read. An active child must have an Image with a sprite.
            if (child.sceneObject().activeSelf())
                names.push_back(child.sceneObject().GetComponent<Image>()->sprite()->name());
        }
        return names;
    }
    World world;
    RectTransform* root = nullptr;
    Olvarn::SpriteLabel* label = nullptr;
};

}  // namespace

TEST(PowerOf2, ShortFormCutsToTheGroupOfThousands) {
    // Numbers up to and including 2048 are written in full. Above that the value is divided by the
    // largest fitting power of 1000 and truncated: 2049 gives 2k, 131072 gives 131k rather than
    // 128k, and 999999 stays 999k instead of rounding up to 1M.
    const ShortFormCase cases[] = {{0, "0"},
                                   {1000, "1000"},
                                   {2048, "2048"},
                                   {2049, "2k"},
                                   {3000, "3k"},
                                   {4096, "4k"},
                                   {131072, "131k"},
                                   {999999, "999k"},
                                   {1048576, "1M"},
                                   {9223372036854775808ull, "9E"},
                                   {18446744073709551615ull, "18E"}};
    for (const ShortFormCase& c : cases)
        EXPECT_EQ(PowerOf2::ToPowerOf2Str(c.number), c.text) << c.number;
}

TEST(PowerOf2, ColoursWrapByExponentAndThePowersTableEndsAtTheLargestValue) {
    // These cases fit an index of (n + 9) % 10: 11 gives 20 % 10 = 0, 0 gives 9, and -9 gives 0.
    // At -10 the remainder is -1, which is outside the table, hence the exception.
    EXPECT_EQ(PowerOf2::GetColor(1), PowerOf2::colors[0]);
    EXPECT_EQ(PowerOf2::GetColor(10), PowerOf2::colors[9]);
    EXPECT_EQ(PowerOf2::GetColor(11), PowerOf2::colors[0]);
    EXPECT_EQ(PowerOf2::GetColor(0), PowerOf2::colors[9]);
    EXPECT_EQ(PowerOf2::GetColor(-9), PowerOf2::colors[0]);
    EXPECT_THROW((void)PowerOf2::GetColor(-10), IndexOutOfRangeError);
    EXPECT_FLOAT_EQ(PowerOf2::colors[0].g, 232.f / 255.f);
    const Color glow = PowerOf2::GetEmmisionColor(5);  // (38, 96, 172): value raised to 1
    EXPECT_FLOAT_EQ(glow.b, 1.f);
    EXPECT_NEAR(glow.r / glow.b, 38.f / 172.f, 1e-4f) << "same hue and saturation";
    EXPECT_EQ(glow.a, 1.f);
    const auto& powers = PowerOf2::pow2s();
    // The table is not purely powers of two. Entry 0 is 0 rather than 1, and entry 64 holds the
    // largest 64-bit value because 2^64 does not fit.
    EXPECT_EQ(powers[0], 0u);
    EXPECT_EQ(powers[1], 2u);
    EXPECT_EQ(powers[12], 4096u);
    EXPECT_EQ(powers[63], 9223372036854775808ull);
    EXPECT_EQ(powers[64], 18446744073709551615ull);
}

TEST_F(Label, ImagesAreReusedInTextOrderAndLeftOversStayInactive) {
    UseBundle(DigitBundle());
    // Different factors for the two axes show that each is applied on its own: the width doubles
    // and the height stays native.
    SetField(*label, "_offsetSizeRatio", Vec2{2, 1});
    label->UpdateImages("16");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"char_1", "char_6"}));
    const Vec2 native = label->images()[0]->sprite()->nativeSize();
    EXPECT_EQ(label->images()[0]->rectTransform().rect().width, native.x * 2)
        << "native size times the ratio";
    EXPECT_EQ(label->images()[0]->rectTransform().rect().height, native.y);
    // A shorter text destroys nothing. The second image is only switched off, ready for the next
    // longer text.
    label->UpdateImages("8");
    EXPECT_EQ(label->images().size(), 2u);
    EXPECT_TRUE(label->images()[0]->sceneObject().activeSelf());
    EXPECT_FALSE(label->images()[1]->sceneObject().activeSelf());
    label->UpdateImages("128");
    EXPECT_EQ(label->images().size(), 3u) << "both reused, one more made";
    // Sibling order has to follow the text, since it decides the reading order in the row; the
    // newly made third image must come last.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"char_1", "char_2", "char_8"}));
}

TEST_F(Label, CharactersWithoutASpriteAreSkipped) {
    // This bundle does contain the key k, but with a null sprite, so the case covers an empty
    // entry rather than an absent key.
    UseBundle(DigitBundle());
    label->UpdateImages("4k");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"char_4"})) << "only the 4";
}

TEST_F(Label, APowerOfTwoLabelShowsAndNamesItsShortForm) {
    UseBundle(DigitBundle(true));
    SceneObject& holder = world.CreateObject("Tile");
    auto& pow2 = holder.AddComponent<Olvarn::Pow2Label>();
    SetField<EngineObject*>(pow2, "_spriteLabel", label);
    // The message carries an exponent: 12 becomes 2^12 = 4096, shortened to 4k. The holder's name
    // and the label's text both take the short form.
    EXPECT_EQ(holder.SendMessage("UpdateLabelBySendMessage", 12), 1);
    EXPECT_EQ(holder.name(), "4k");
    EXPECT_EQ(label->text(), "4k");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"char_4", "char_k"}));
    // Exponent 0 means 2^0 = 1, so the name is 1, not 0.
    holder.SendMessage("UpdateLabelBySendMessage", 0);
    EXPECT_EQ(holder.name(), "1");
    // Here 64 doublings overflow to 0, whereas entry 64 of pow2s() holds the largest value; the
    // two do not agree at that exponent.
    holder.SendMessage("UpdateLabelBySendMessage", 64);
    EXPECT_EQ(holder.name(), "0") << "doubling wraps at 2^64";
    // Setting the field changes nothing on screen by itself; UpdateLabel reads the stored number,
    // here a value and not an exponent.
    SetField(pow2, "_number", std::int64_t{2048});
    pow2.UpdateLabel();
    EXPECT_EQ(label->text(), "2048");
}

namespace {

// Sets up a gauge whose frame is 200 units wide, so a fraction f should give a bar width of 200 *
// f. Tests read that width through BarWidth and move tweens forward with Run.
struct GaugeFixture : testing::Test {
    GaugeFixture() {
        SceneObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        SceneObject& frame = world.CreateObject("Frame", &canvas.transform());
        frame.AddComponent<RectTransform>().SetSizeDelta({200, 20});
        gauge = &frame.AddComponent<Olvarn::UI::Gauge>();
        SceneObject& barObject = world.CreateObject("Bar", &frame.transform());
        auto& rect = barObject.AddComponent<RectTransform>();
        // Both anchors sit on the left edge, so the bar's width comes from its own size and not
        // from stretching with the frame. The left pivot makes it grow to the right.
        rect.SetAnchors({0, 0}, {0, 1});
        rect.SetPivot({0, 0.5f});
        bar = &barObject.AddComponent<Image>();
        SetField<EngineObject*>(*gauge, "_bar", bar);
    }
    float BarWidth() { return bar->rectTransform().rect().width; }
    void Run(float seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame, so 0.1 seconds gives 6 frames
        // even if the float product falls just under 6.
        for (int i = 0; i < static_cast<int>(seconds * 60.f + 0.5f); ++i) world.RunFrame(1.f / 60);
    }
    World world;
    Olvarn::UI::Gauge* gauge = nullptr;
    Image* bar = nullptr;
};

}  // namespace

TEST_F(GaugeFixture, TheBarTakesTheClampedFraction) {
    // The fraction is current / maximum held between 0 and 1: 15 of 10 fills the bar and -3 of 10
    // empties it.
    const std::pair<float, float> cases[] = {{5, 0.5f}, {15, 1.f}, {-3, 0.f}, {10, 1.f}};
    for (const auto& [current, fraction] : cases) {
        gauge->UpdateBar(current, 10);
        EXPECT_NEAR(BarWidth(), 200 * fraction, 1e-3f) << current;
    }
}

TEST_F(GaugeFixture, CountingFillsInWholeStepsAndASecondFillTakesOver) {
    gauge->UpdateBar(3, 7);
    const float before = BarWidth();
    // The arguments are start, end, maximum and seconds. Starting a fill leaves the bar at 3/7
    // until a frame runs.
    gauge->PlayBar(0, 7, 7, 1);
    EXPECT_EQ(BarWidth(), before) << "untouched before the first update";
    for (int i = 0; i < 20; ++i) {
        world.RunFrame(1.f / 60);
        // One step is 200 / 7, about 28.57 units. Dividing by it must give a whole number on every
        // frame, which a smoothly growing bar would fail.
        const float steps = BarWidth() / (200.f / 7.f);
        EXPECT_NEAR(steps, std::round(steps), 1e-3f) << "sevenths only";
    }
    gauge->PlayBar(2, 4, 8, 0.5f);
    world.RunFrame(1.f / 60);
    EXPECT_NEAR(BarWidth(), 200.f * 2 / 8, 1e-3f) << "the second fill continues from its own start";
    // By now the first fill would have had 81 frames, past its one second, and would have reached
    // 200. Stopping at 4/8, or 100, shows that the second fill replaced it.
    Run(1);
    EXPECT_NEAR(BarWidth(), 100.f, 1e-3f);
    gauge->PlayBar(0, 7, 7, 1);
    Run(1.1f);
    EXPECT_NEAR(BarWidth(), 200.f, 1e-3f) << "ends full";
}

TEST_F(GaugeFixture, AnAppearRightAfterAHideCancelsTheShrink) {
    gauge->Hide(0.3f);
    Run(0.1f);
    EXPECT_LT(gauge->transform().localScale().x, 1.f);
    gauge->Appear(0.3f);
    // Appear sets the scale to zero at once, before any frame, instead of growing from the partly
    // shrunk size.
    EXPECT_EQ(gauge->transform().localScale(), Vec3(0, 0, 0));
    // Half a second outlasts both the 0.2 seconds left of the shrink and the whole 0.3 second
    // growth, so a surviving shrink would have switched the object off by now.
    Run(0.5f);
    EXPECT_TRUE(gauge->sceneObject().activeSelf()) << "the shrink's completion never ran";
    EXPECT_EQ(gauge->transform().localScale(), Vec3(1, 1, 1));
    // An uninterrupted Hide does deactivate the object, which proves that the check above could
    // have failed.
    gauge->Hide(0.2f);
    Run(0.3f);
    EXPECT_FALSE(gauge->sceneObject().activeSelf());
}

TEST_F(GaugeFixture, ColourTweensStartFromTheirFromColour) {
    gauge->SetColor({1, 0, 0, 1});
    gauge->PlayColor({0, 0, 1, 1}, {0, 1, 0, 1}, 0.5f);
    // Unlike PlayBar, PlayColor applies its start value immediately, replacing the red set before
    // it.
    EXPECT_EQ(bar->color(), (Color{0, 0, 1, 1}));
    Run(0.6f);
    EXPECT_EQ(bar->color(), (Color{0, 1, 0, 1}));
}

TEST(GraphicColorController, ColoursEveryGraphicOfItsFamilyWhenAsked) {
    World world;
    SceneObject& panel = world.CreateObject("Panel");
    panel.AddComponent<Canvas>();
    auto& controller = panel.AddComponent<Olvarn::UI::GraphicColorController>();
    auto& icon = world.CreateObject("Icon", &panel.transform()).AddComponent<Image>();
    SceneObject& hidden = world.CreateObject("Hidden", &panel.transform());
    auto& caption = hidden.AddComponent<Text>();
    hidden.SetActive(false);
    // Gathers the targets once both graphics exist. The later colour calls work from this list, as
    // the test does not search again.
    controller.FindSelfAndChildren();
    controller.SetColor({0.2f, 0.4f, 0.6f, 1});
    EXPECT_EQ(icon.color(), (Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(caption.color(), (Color{0.2f, 0.4f, 0.6f, 1})) << "inactive ones included";
    // Writing the field bypasses SetColor, so the graphics keep the old colour through a frame
    // until UpdateColor pushes the new one.
    SetField(controller, "_color", Color{1, 1, 1, 1});
    world.RunFrame(1.f / 60);
    EXPECT_EQ(icon.color(), (Color{0.2f, 0.4f, 0.6f, 1}))
        << "a changed setting alone does nothing while playing";
    controller.UpdateColor();
    EXPECT_EQ(icon.color(), (Color{1, 1, 1, 1}));
    // The icon was gathered earlier and is destroyed without a new search, so UpdateColor has to
    // cope with a target that no longer exists.
    world.Destroy(icon.sceneObject());
    EXPECT_NO_THROW(controller.UpdateColor()) << "targets that are gone are skipped";
}
