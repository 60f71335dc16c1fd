// Canvases, scalers, graphics, hit tests, the UI raycaster in the pointer system, text layout
// and immediate-mode buttons, headless.
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PointerHandlers.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRaycaster.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PressCounter.h"

using namespace engine;

namespace {

// Each test builds its scene in a fresh world on a 400 x 800 screen, whose centre is (200, 400).
// Screen is static state shared by all tests in the process, so it is set before each one and put
// back after it.
class Ui : public ::testing::Test {
protected:
    void SetUp() override { Screen::SetSize(400, 800); }
    void TearDown() override {
        // The world shuts down first, while the screen still has the size the test gave it.
        world.Shutdown();
        Screen::Reset();
    }

    // The canvas object also carries a RectTransform, which the tests fetch from it. Pointer
    // events need a UiRaycaster on top; HitNames works without one.
    Canvas& AddCanvas(const char* name, int order = 0) {
        auto& canvas = world.CreateObject(name).AddComponent<Canvas>();
        canvas.SetSortingOrder(order);
        return canvas;
    }
    // The image keeps its middle anchors and pivot, so `position` is the offset of its centre from
    // the canvas centre in canvas units: (0, -200) on an unscaled canvas is screen point (200,
    // 200).
    Image& AddImage(Canvas& canvas, const char* name, Vec2 position, Vec2 size) {
        auto& image = world.CreateObject(name, &canvas.transform()).AddComponent<Image>();
        image.rectTransform().SetSizeDelta(size);
        image.rectTransform().SetAnchoredPosition(position);
        return image;
    }
    // Names the hits in the order Raycast reports them, topmost first. It asks the UiSystem
    // directly, so neither a pointer nor a frame is needed beforehand.
    std::vector<std::string> HitNames(Vec2 point) {
        std::vector<Graphic*> hits;
        world.System<UiSystem>().Raycast(point, hits);
        std::vector<std::string> names;
        for (Graphic* hit : hits) names.push_back(hit->sceneObject().name());
        return names;
    }
    // A mouse click at `point` (pixels from the lower left), played out over the next frames.
    void Click(ScriptedInputSource& script, Vec2 point) {
        // The mouse rests at the point before it presses, because immediate-mode screens need to
        // know where it is by then.
        script.MoveTo(kMousePointerId, point)
            .Wait(2)
            .Press(kMousePointerId, point)
            .Wait(2)
            .Release(kMousePointerId)
            .Wait(2);
        // The script waits six frames in all; eight leave room for the release to be handled.
        for (int i = 0; i < 8; ++i) world.RunFrame(1.f / 60);
    }
    // Installs a new source, hands its ownership to the input system and returns it for scripting.
    // The downcast holds because the object was created right here. A second call would replace
    // the source, so each test takes it once.
    ScriptedInputSource& Script() {
        return static_cast<ScriptedInputSource&>(
            *world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
    }

    World world;
};

}  // namespace

TEST_F(Ui, RootCanvasSpansTheScreenWithOneUnitPerPixel) {
    Canvas& canvas = AddCanvas("Canvas");
    EXPECT_EQ(canvas.transform().position(), (Vec3{200, 400, 0}));
    // The rectangle is in the canvas's own space around its middle pivot, hence the origin at
    // minus half the screen.
    const auto& rect = *canvas.sceneObject().GetComponent<RectTransform>();
    EXPECT_EQ(rect.rect(), (Rect{-200, -400, 400, 800}));
    // A child at local (0, 0) is the screen's centre; a child anchored at the lower left is at
    // the screen's origin.
    Image& corner = AddImage(canvas, "Corner", {0, 0}, {10, 10});
    corner.rectTransform().SetAnchors({0, 0}, {0, 0});
    corner.rectTransform().SetPivot({0, 0});
    EXPECT_EQ(corner.transform().position(), (Vec3{0, 0, 0}));

    // The new size is taken up by the next frame. The corner image stays at (0, 0) only if its
    // local position follows from (-200, -400) to (-300, -500).
    Screen::SetSize(600, 1000);
    world.RunFrame(1.f / 60);
    EXPECT_EQ(canvas.transform().position(), (Vec3{300, 500, 0}));
    EXPECT_EQ(corner.transform().position(), (Vec3{0, 0, 0}))
        << "anchored children follow a resize";
}

// A row gives the scaler's settings, the screen size handed to it and the factor it must compute.
struct ScalerCase {
    const char* name;
    CanvasScaleMode mode;
    // Used in the constant mode, where a factor of 0 is not accepted and counts as 1.
    float factor;
    Vec2 reference;
    // 0 follows the width ratio, 1 the height ratio, and values between blend the two on a
    // logarithmic scale.
    float match;
    Vec2 screen;
    float expected;
    // A lower bound on the factor, in density-independent pixels for one canvas unit. It becomes
    // pixels through dpi / 160; 0 sets no bound.
    float minimumDpPerUnit = 0;
    float dpi = 0;  // 0: the screen's own (a phone's for its size)
};

class Scalers : public ::testing::TestWithParam<ScalerCase> {};

// The scaler needs no world or canvas here: the factor follows from its settings, the size passed
// in and the screen's density.
TEST_P(Scalers, ComputeTheirFactor) {
    const ScalerCase& c = GetParam();
    CanvasScaler scaler;
    scaler.SetUiScaleMode(c.mode);
    scaler.SetScaleFactor(c.factor);
    scaler.SetReferenceResolution(c.reference);
    scaler.SetMatchWidthOrHeight(c.match);
    scaler.SetMinimumDpPerUnit(c.minimumDpPerUnit);
    // Changes shared state. The check below is an EXPECT, which carries on after a failure, so the
    // Reset at the end is still reached.
    if (c.dpi > 0) Screen::SetDpi(c.dpi);
    EXPECT_NEAR(scaler.ComputeScaleFactor(c.screen), c.expected, 1e-5f);
    Screen::Reset();
}

// In the halfway row the ratios are 200 / 100 = 2 and 50 / 100 = 0.5; their logarithms cancel out
// to a factor of 1, where a plain average would give 1.25. A reference side of zero also gives 1,
// as there is no ratio to take.
INSTANTIATE_TEST_SUITE_P(
    Modes, Scalers,
    ::testing::Values(
        ScalerCase{"ConstantDefault",
                   CanvasScaleMode::ConstantPixelSize,
                   1,
                   {800, 600},
                   0,
                   {1080, 1920},
                   1},
        ScalerCase{
            "ConstantTwo", CanvasScaleMode::ConstantPixelSize, 2, {800, 600}, 0, {1080, 1920}, 2},
        ScalerCase{"ConstantInvalid",
                   CanvasScaleMode::ConstantPixelSize,
                   0,
                   {800, 600},
                   0,
                   {1080, 1920},
                   1},
        ScalerCase{
            "MatchWidth", CanvasScaleMode::ScaleWithScreenSize, 1, {540, 960}, 0, {1080, 1000}, 2},
        ScalerCase{"MatchHeight",
                   CanvasScaleMode::ScaleWithScreenSize,
                   1,
                   {540, 960},
                   1,
                   {1000, 480},
                   0.5f},
        ScalerCase{"HalfwayIsLogarithmic",
                   CanvasScaleMode::ScaleWithScreenSize,
                   1,
                   {100, 100},
                   0.5f,
                   {200, 50},
                   1},
        ScalerCase{"DegenerateReference",
                   CanvasScaleMode::ScaleWithScreenSize,
                   1,
                   {0, 100},
                   0.5f,
                   {200, 50},
                   1},
        // 0.5 dp a unit at 3 pixels a dp: at least 1.5.
        ScalerCase{"DpFloorLiftsASmallFactor",
                   CanvasScaleMode::ScaleWithScreenSize,
                   1,
                   {540, 960},
                   0,
                   {540, 960},
                   1.5f,
                   0.5f,
                   480},
        ScalerCase{"DpFloorBelowTheFactorLeavesIt",
                   CanvasScaleMode::ScaleWithScreenSize,
                   1,
                   {540, 960},
                   0,
                   {1080, 1000},
                   2,
                   0.5f,
                   480},
        ScalerCase{"DpFloorOverAConstantFactor",
                   CanvasScaleMode::ConstantPixelSize,
                   1,
                   {800, 600},
                   0,
                   {1080, 1920},
                   2,
                   1,
                   320}),
    [](const ::testing::TestParamInfo<ScalerCase>& row) { return std::string(row.param.name); });

// A notch of 40 and a home bar of 20 pixels: a canvas that fits the safe area spans the rest,
// so what is anchored to its edges stays clear; one that does not still covers everything.
TEST_F(Ui, CanvasThatFitsTheSafeAreaSpansOnlyIt) {
    // On the 400 x 800 screen these insets leave x from 10 to 370 and y from 20 to 760.
    Screen::SetSafeInsets({.top = 40, .bottom = 20, .left = 10, .right = 30});
    Canvas& fitted = AddCanvas("Fitted");
    fitted.SetFitsSafeArea(true);
    Canvas& whole = AddCanvas("Whole");
    world.RunFrame(1.f / 60);
    Vec3 corners[4];
    fitted.sceneObject().GetComponent<RectTransform>()->GetWorldCorners(corners);
    EXPECT_EQ(corners[0], (Vec3{10, 20, 0}));
    EXPECT_EQ(corners[2], (Vec3{370, 760, 0}));
    whole.sceneObject().GetComponent<RectTransform>()->GetWorldCorners(corners);
    EXPECT_EQ(corners[0], (Vec3{0, 0, 0}));
    EXPECT_EQ(corners[2], (Vec3{400, 800, 0}));

    Image& topRight = AddImage(fitted, "Top right", {0, 0}, {20, 20});
    // Anchored and pivoted at the upper right, the image covers x 350 to 370 and y 740 to 760,
    // just inside the safe area.
    topRight.rectTransform().SetAnchors({1, 1}, {1, 1});
    topRight.rectTransform().SetPivot({1, 1});
    EXPECT_EQ(HitNames({365, 755}), std::vector<std::string>{"Top right"});
    EXPECT_TRUE(HitNames({395, 795}).empty()) << "nothing under the notch";

    // The insets change (the phone turns): the canvas follows on the next frame.
    Screen::SetSafeInsets({});
    world.RunFrame(1.f / 60);
    fitted.sceneObject().GetComponent<RectTransform>()->GetWorldCorners(corners);
    EXPECT_EQ(corners[2], (Vec3{400, 800, 0}));
}

TEST_F(Ui, ScaledCanvasKeepsItsContentInCanvasUnits) {
    Canvas& canvas = AddCanvas("Canvas");
    auto& scaler = canvas.sceneObject().AddComponent<CanvasScaler>();
    scaler.SetUiScaleMode(CanvasScaleMode::ScaleWithScreenSize);
    scaler.SetReferenceResolution({200, 400});
    world.RunFrame(1.f / 60);
    // 400 / 200 and 800 / 400 are both 2, so the factor does not depend on the width-or-height
    // setting.
    EXPECT_FLOAT_EQ(canvas.scaleFactor(), 2.f);
    EXPECT_EQ(canvas.sceneObject().GetComponent<RectTransform>()->rect().size(), (Vec2{200, 400}));
    AddImage(canvas, "Button", {50, 0}, {20, 20});  // 40 x 40 pixels at (300, 400)
    EXPECT_EQ(HitNames({318, 418}), std::vector<std::string>{"Button"});
    // With its size scaled but not its offset, the button would sit at x = 250 and reach from 230
    // to 270, so this point tells the two apart.
    EXPECT_TRUE(HitNames({262, 400}).empty());
}

TEST_F(Ui, RaycastFindsTopMostTargetsFirstAndSkipsTheRest) {
    Canvas& low = AddCanvas("Low", 0);
    Canvas& high = AddCanvas("High", 5);
    AddImage(high, "OnTop", {0, 0}, {100, 100});  // created first, but its canvas sorts higher
    AddImage(low, "Back", {0, 0}, {300, 300});
    Image& front = AddImage(low, "Front", {0, 0}, {200, 200});
    // This image and the two after it lie over Front at the same size, so each would be listed
    // above it if its exclusion failed.
    AddImage(low, "Decoration", {0, 0}, {200, 200}).SetRaycastTarget(false);
    AddImage(low, "Off", {0, 0}, {200, 200}).SetEnabled(false);
    AddImage(low, "Hidden", {0, 0}, {200, 200}).sceneObject().SetActive(false);
    // A child draws after (over) its parent.
    AddImage(low, "Badge", {0, 0}, {10, 10}).transform().SetParent(&front.transform(), false);

    EXPECT_EQ(HitNames({200, 400}), (std::vector<std::string>{"OnTop", "Badge", "Front", "Back"}));
    // 80 from the centre is past OnTop's half width of 50 and Badge's 5, but within Front's 100.
    EXPECT_EQ(HitNames({200 + 80, 400}), (std::vector<std::string>{"Front", "Back"}));
    EXPECT_EQ(HitNames({200 + 100, 400 + 100}), (std::vector<std::string>{"Front", "Back"}))
        << "edges count";
    EXPECT_TRUE(HitNames({10, 10}).empty());
}

TEST_F(Ui, HitTestsFollowRotatedAndMirroredGraphics) {
    Canvas& canvas = AddCanvas("Canvas");
    Image& bar = AddImage(canvas, "Bar", {0, 0}, {200, 20});
    // The 200 x 20 bar now stands upright, covering x 190 to 210 and y 300 to 500. The point (280,
    // 400) would hit it only if the turn were ignored.
    bar.transform().SetLocalEulerAngles({0, 0, 90});
    EXPECT_EQ(HitNames({200, 480}), std::vector<std::string>{"Bar"});
    EXPECT_TRUE(HitNames({280, 400}).empty());
    // A negative scale reverses the order in which the corners run round the bar, and the hit test
    // must not depend on that order.
    bar.transform().SetLocalScale({-1, 1, 1});
    EXPECT_EQ(HitNames({200, 320}), std::vector<std::string>{"Bar"});
}

using testing_support::PressCounter;

TEST_F(Ui, UiRaycasterDeliversPointerEventsToTheGraphicUnderThePointer) {
    Canvas& canvas = AddCanvas("Canvas");
    // Connects this canvas to the pointer system; without it, presses would not reach the
    // graphics.
    canvas.sceneObject().AddComponent<UiRaycaster>();
    Image& button = AddImage(canvas, "Button", {0, -200}, {100, 50});
    auto& counter = button.sceneObject().AddComponent<PressCounter>();
    auto& below =
        AddImage(canvas, "Other", {0, 200}, {100, 50}).sceneObject().AddComponent<PressCounter>();

    ScriptedInputSource& script = Script();
    // The first press lands on Button at (200, 200). The second, at (10, 10), is over no graphic
    // and must count nowhere.
    script.Press(0, {200, 200}).Wait(1).Release(0).Wait(1).Press(1, {10, 10}).Wait(1).Release(1);
    for (int i = 0; i < 5; ++i) world.RunFrame(1.f / 60);
    EXPECT_EQ(counter.presses, 1);
    EXPECT_EQ(below.presses, 0);

    std::vector<RaycastResult> results;
    script.Press(2, {200, 600});
    world.RunFrame(1.f / 60);
    // Pointer 2 has not been released, so the system still tracks it. The ASSERT stops the test
    // before a null pointer is used.
    const PointerEventData* pointer = world.System<PointerSystem>().FindPointer(2);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->currentRaycast().object.get(), &below.sceneObject());
    EXPECT_EQ(below.presses, 1);
}

TEST_F(Ui, NativeSizeIsTheSpritesPixelSize) {
    Canvas& canvas = AddCanvas("Canvas");
    Image& image = AddImage(canvas, "Hand", {0, 0}, {1, 1});
    image.SetNativeSize();
    EXPECT_EQ(image.rectTransform().rect().size(), (Vec2{1, 1})) << "nothing without a sprite";
    auto texture = std::make_shared<Texture>(64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 255));
    // The sprite covers 48 of the texture's 64 columns, which shows that the sprite's rectangle
    // sets the size and not the whole texture.
    image.SetSprite(std::make_shared<Sprite>(texture, Rect{0, 0, 48, 32}));
    image.SetNativeSize();
    EXPECT_EQ(image.rectTransform().rect().size(), (Vec2{48, 32}));
}

TEST_F(Ui, LabelsLayOutGlyphQuadsInsideTheirRectangle) {
    Canvas& canvas = AddCanvas("Canvas");
    auto& label = world.CreateObject("Level", &canvas.transform()).AddComponent<Text>();
    ASSERT_TRUE(label.font()) << "the default CJK font is missing";
    label.SetText("关卡 1");
    label.SetFontSize(40);
    // Centred on (200, 400), the label spans x 50 to 350 and y 370 to 430, which are the limits
    // checked in the loop.
    label.rectTransform().SetSizeDelta({300, 60});

    struct Case {
        TextAnchor alignment;
        float expectedLeft;  // where the first glyph starts, screen x, roughly
    };
    // Measured once, since alignment moves the line without changing its width. The bounds are
    // loose because glyph widths depend on the font.
    const float width = label.preferredSize().x;
    EXPECT_GT(width, 80.f);
    EXPECT_LT(width, 160.f);
    for (const Case& c :
         {Case{TextAnchor::MiddleLeft, 50}, Case{TextAnchor::MiddleCenter, 200 - width / 2},
          Case{TextAnchor::MiddleRight, 350 - width}}) {
        label.SetAlignment(c.alignment);
        // Overlay vertices are built during a frame, so each change of alignment needs one before
        // the geometry is read.
        world.RunFrame(1.f / 60);
        const RenderFrame& frame = world.System<RenderSystem>().lastFrame();
        ASSERT_EQ(frame.overlayBatches.size(), 1u);
        ASSERT_EQ(frame.overlayBatches[0].vertexCount, 3 * 6u)
            << "three glyphs; the space has no quad";
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (std::uint32_t i = 0; i < frame.overlayBatches[0].vertexCount; ++i) {
            // Vertices live in one array for the whole frame; firstVertex says where this batch
            // begins.
            const Vec3 p = frame.vertices[frame.overlayBatches[0].firstVertex + i].position;
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            bottom = std::min(bottom, p.y);
            top = std::max(top, p.y);
        }
        // A glyph's quad need not begin exactly where the line does, hence the margin of 4 pixels.
        EXPECT_NEAR(left, c.expectedLeft, 4.f) << static_cast<int>(c.alignment);
        EXPECT_LE(right, 350.f);
        EXPECT_GE(bottom, 370.f);
        EXPECT_LE(top, 430.f);
    }
}

TEST_F(Ui, RichTextTagsColourTheirRunAndAreNotDrawn) {
    Canvas& canvas = AddCanvas("Canvas");
    auto& label = world.CreateObject("Label", &canvas.transform()).AddComponent<Text>();
    label.SetText("a<color=#FF0000>b</color>c<size=40>d</size><nope>");
    label.SetColor({1, 1, 1, 0.5f});
    world.RunFrame(1.f / 60);
    const RenderFrame& frame = world.System<RenderSystem>().lastFrame();
    ASSERT_EQ(frame.overlayBatches.size(), 1u);
    // a, b, c, d, then the unknown tag drawn as its six characters.
    ASSERT_EQ(frame.overlayBatches[0].vertexCount, 10 * 6u);
    // Six vertices make a quad, so index 6 starts b and index 12 starts c. The tag replaces the
    // red, green and blue, while the label's alpha of 0.5 still applies.
    EXPECT_EQ(frame.vertices[6].color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(frame.vertices[12].color, (Color{1, 1, 1, 0.5f}));
    // With rich text off, the tags are drawn as plain characters, so there must be more than the
    // ten quads above.
    label.SetSupportRichText(false);
    world.RunFrame(1.f / 60);
    EXPECT_GT(world.System<RenderSystem>().lastFrame().overlayBatches[0].vertexCount, 10 * 6u);
}

TEST_F(Ui, ImmediateButtonsClickOnceUnderThePointer) {
    ScriptedInputSource& script = Script();
    auto& gui = world.System<ImmediateGui>();
    int clicks = 0, otherClicks = 0;
    gui.AddScreen([&] {
        // Screen layout runs from the top-left corner: this button covers y 0..100 from the top.
        if (ImmediateGui::Button({0, 0, 200, 100}, "Debugger")) ++clicks;
        if (ImmediateGui::Button({200, 0, 200, 100}, "Other")) ++otherClicks;
        ImmediateGui::Label({0, 100, 200, 30}, "ラベル");
    });
    // The pointer counts y from the bottom: 750 on a screen 800 high is 50 from the top, inside
    // the first button. The second begins at x = 200.
    Click(script, {100, 750});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(otherClicks, 0);
    EXPECT_TRUE(gui.wantsPointer());
    EXPECT_TRUE(world.System<RenderSystem>().lastFrame().drawImmediateGui);
    // Controls work only while a screen is being drawn; called from anywhere else, they throw.
    EXPECT_THROW((void)ImmediateGui::Button({0, 0, 1, 1}, "outside"), InvalidOperationError);
}

TEST_F(Ui, OwnedScreensDrawWhileTheirOwnerIsActiveAndGoWithIt) {
    auto& gui = world.System<ImmediateGui>();
    SceneObject& owner = world.CreateObject("Panel");
    auto& component = owner.AddComponent<PressCounter>();
    int draws = 0;
    gui.AddScreen(component, [&] { ++draws; });
    // Throws each time it is drawn. The frame must go on, log the exception and still draw the
    // other screen; the returned handle lets the test remove it afterwards.
    const auto failing = gui.AddScreen([] { throw InvalidOperationError("broken screen"); });
    LogCapture log;
    world.RunFrame(1.f / 60);
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "broken screen")) << "a failing screen is logged";
    gui.RemoveScreen(failing);
    owner.SetActive(false);
    world.RunFrame(1.f / 60);
    EXPECT_EQ(draws, 1);
    owner.SetActive(true);
    world.RunFrame(1.f / 60);
    EXPECT_EQ(draws, 2);
    world.Destroy(owner);
    world.RunFrame(1.f / 60);
    // The failing screen was removed by hand and the other went with its owner, so none is left.
    EXPECT_EQ(gui.screenCount(), 0u);
}

TEST_F(Ui, ScreensWithNothingToShowStartNoFrameAndTakeClicksOnceShown) {
    ScriptedInputSource& script = Script();
    auto& gui = world.System<ImmediateGui>();
    bool shown = false;
    int draws = 0, clicks = 0;
    // The second callback tells whether the screen has anything to show. While it returns false,
    // the drawing callback must not run.
    gui.AddScreen(
        [&] {
            ++draws;
            if (ImmediateGui::Button({0, 0, 200, 100}, "Close")) ++clicks;
        },
        [&] { return shown; });
    // Kept as a reference on purpose: the checks below read it again after later frames and expect
    // the newest one.
    const RenderFrame& frame = world.System<RenderSystem>().lastFrame();
    Click(script, {100, 750});
    EXPECT_EQ(draws, 0);
    EXPECT_FALSE(frame.drawImmediateGui) << "no screen shows anything: no immediate-mode frame";
    EXPECT_FALSE(gui.HoldsPointerAt({100, 750}));

    shown = true;
    Click(script, {100, 750});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(frame.drawImmediateGui);
    EXPECT_TRUE(gui.HoldsPointerAt({100, 750}));

    // Another screen that always shows keeps the frames going; the hidden one is still skipped.
    shown = false;
    // The earlier click drew the screen over several frames, so the test compares with the count
    // so far rather than a fixed number.
    const int drawn = draws;
    // Registered without a condition, a screen counts as showing even if it draws nothing.
    gui.AddScreen([] {});
    world.RunFrame(1.f / 60);
    EXPECT_TRUE(frame.drawImmediateGui);
    EXPECT_EQ(draws, drawn);
}

TEST_F(Ui, SteadyCanvasFramesAllocateNothing) {
    Canvas& canvas = AddCanvas("Canvas");
    canvas.sceneObject().AddComponent<UiRaycaster>();
    for (int i = 0; i < 20; ++i) AddImage(canvas, "Tile", {static_cast<float>(i * 10), 0}, {8, 8});
    auto& label = world.CreateObject("Level", &canvas.transform()).AddComponent<Text>();
    label.SetText("关卡 <color=#FF8000>12</color>");
    ScriptedInputSource& script = Script();
    // The press is not released, so the measured frames include a held pointer over a canvas with
    // a raycaster.
    script.Press(0, {200, 400}).MoveTo(0, {300, 500}, 200);
    // Warm-up frames, in which buffers and caches may still grow. The scope opens after them and
    // counts what the next 60 frames allocate, which must be nothing.
    for (int i = 0; i < 30; ++i) world.RunFrame(1.f / 60);
    testing_support::AllocationScope scope;
    for (int i = 0; i < 60; ++i) world.RunFrame(1.f / 60);
    EXPECT_EQ(scope.count(), 0u);
}

TEST_F(Ui, ImmediateScreensOverTheGameTakeThePointerFromIt) {
    Canvas& canvas = AddCanvas("Canvas");
    canvas.sceneObject().AddComponent<UiRaycaster>();
    // The piece covers the whole screen, so a press that no panel takes is bound to reach it.
    auto& game =
        AddImage(canvas, "Piece", {0, 0}, {400, 800}).sceneObject().AddComponent<PressCounter>();
    bool showPanel = true;
    auto& gui = world.System<ImmediateGui>();
    gui.SetTakesPointerFromGame(true);
    gui.AddScreen([&] {
        // Measured from the top, y 0 to 400 is the screen's upper half, pixels 400 to 800. The
        // point (200, 600) is on the panel and (200, 200) below it.
        if (showPanel) (void)ImmediateGui::Button({0, 0, 400, 400}, "panel over the top half");
        ImmediateGui::Label({0, 400, 400, 400}, "a label over the bottom half takes nothing");
    });
    ScriptedInputSource& script = Script();
    // The mouse hovers first, so the screens know where it is before it presses.
    script.MoveTo(kMousePointerId, {200, 600})
        .Wait(2)
        .Press(kMousePointerId, {200, 600})
        .Wait(1)
        .Release(kMousePointerId)
        .Wait(1)
        .MoveTo(kMousePointerId, {200, 200})
        .Wait(2)
        .Press(kMousePointerId, {200, 200})
        .Wait(1)
        .Release(kMousePointerId)
        .Wait(1);
    for (int i = 0; i < 12; ++i) world.RunFrame(1.f / 60);
    EXPECT_EQ(game.presses, 1)
        << "the press on the panel stays with the panel; the one below it reaches the game";
    // The screen reads this flag by reference, so the panel is gone from the next frame on, and
    // the same point now belongs to the game.
    showPanel = false;
    script.MoveTo(kMousePointerId, {200, 600})
        .Wait(2)
        .Press(kMousePointerId, {200, 600})
        .Wait(1)
        .Release(kMousePointerId);
    for (int i = 0; i < 6; ++i) world.RunFrame(1.f / 60);
    EXPECT_EQ(game.presses, 2);

    showPanel = true;
    gui.SetTakesPointerFromGame(false);
    // The panel is showing again at this point, so the press can count only because the screens no
    // longer take the pointer.
    script.Wait(2).Press(kMousePointerId, {200, 600}).Wait(1).Release(kMousePointerId);
    for (int i = 0; i < 6; ++i) world.RunFrame(1.f / 60);
    EXPECT_EQ(game.presses, 3) << "by default the game keeps every pointer";
}

// What the UI looks for on each object is found again when components come or go.
TEST_F(Ui, LayoutGroupsAndGraphicsAddedOrRemovedLaterAreFound) {
    Canvas& canvas = AddCanvas("Canvas");
    Image& row = AddImage(canvas, "Row", {0, 0}, {300, 50});
    Image& left = AddImage(canvas, "Left", {0, 0}, {20, 30});
    Image& right = AddImage(canvas, "Right", {0, 0}, {20, 30});
    left.transform().SetParent(&row.transform(), false);
    right.transform().SetParent(&row.transform(), false);
    world.RunFrame(1.f / 60);
    // There is no layout group yet, so both children sit on the row's centre, the later sibling on
    // top.
    EXPECT_EQ(HitNames({200, 400}), (std::vector<std::string>{"Right", "Left", "Row"}));

    row.sceneObject().AddComponent<HorizontalLayoutGroup>().SetChildAlignment(
        TextAnchor::MiddleLeft);
    world.RunFrame(1.f / 60);
    // The row is 300 wide around x = 200 and starts at 50. The first child, 20 wide, is centred at
    // 60 and the second at 80, with no spacing or padding.
    EXPECT_EQ(left.transform().position().x, 200.f - 150.f + 10.f);
    EXPECT_EQ(right.transform().position().x, 200.f - 150.f + 30.f);

    // Destroys the Image component, not its object. The rect transform stays in the row and keeps
    // its place, but there is no graphic left to hit.
    world.Destroy(left);
    world.RunFrame(1.f / 60);
    EXPECT_EQ(HitNames({60, 400}), (std::vector<std::string>{"Row"}));
    EXPECT_EQ(right.transform().position().x, 200.f - 150.f + 30.f)
        << "the left one's object, still a child, keeps its place in the row";
}

// A back end that looks at nothing (a headless run) gets no picture: no camera passes, no overlay
// triangles; the screens still take their clicks and the layout still moves the elements.
TEST_F(Ui, AFrameNobodyLooksAtBuildsNoPictureYetScreensAndLayoutWork) {
    ScriptedInputSource& script = Script();
    world.CreateObject("Camera").AddComponent<Camera>();
    SceneObject& cube = world.CreateObject("Cube");
    cube.transform().SetPosition({0, 0, 10});
    cube.AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Cube);
    Canvas& canvas = AddCanvas("Canvas");
    Image& row = AddImage(canvas, "Row", {0, 0}, {300, 50});
    row.sceneObject().AddComponent<HorizontalLayoutGroup>().SetChildAlignment(
        TextAnchor::MiddleLeft);
    int clicks = 0;
    world.System<ImmediateGui>().AddScreen([&] {
        if (ImmediateGui::Button({0, 0, 200, 100}, "Debugger")) ++clicks;
    });
    RenderSystem& render = world.System<RenderSystem>();
    // The first frame uses the back end the world starts with. Its non-empty picture proves that
    // the empty one further down comes from the change of back end.
    world.RunFrame(1.f / 60);
    ASSERT_EQ(render.lastFrame().cameras.size(), 1u) << "an inspected frame has the picture";
    ASSERT_EQ(render.lastFrame().meshes.size(), 1u);
    ASSERT_FALSE(render.lastFrame().overlayBatches.empty());
    ASSERT_TRUE(render.lastFrame().drawImmediateGui);

    render.SetBackend(std::make_unique<NullRenderBackend>(NullRenderBackend::Frames::Unread));
    // Added after the switch, so its position can only come from a layout done in frames that
    // build no picture.
    auto& digit = world.CreateObject("Digit", &row.transform()).AddComponent<Image>();
    digit.rectTransform().SetSizeDelta({20, 30});
    Click(script, {100, 750});
    EXPECT_EQ(clicks, 1);
    const RenderFrame& frame = render.lastFrame();
    EXPECT_TRUE(frame.cameras.empty());
    EXPECT_TRUE(frame.meshes.empty());
    EXPECT_TRUE(frame.overlayBatches.empty());
    EXPECT_TRUE(frame.vertices.empty());
    EXPECT_FALSE(frame.drawImmediateGui);
    // The row's left edge at 50 plus half the digit's width of 20.
    EXPECT_EQ(digit.transform().position().x, 200.f - 150.f + 10.f);
}

TEST_F(Ui, LayoutGroupsFollowSiblingOrderEveryFrame) {
    Canvas& canvas = AddCanvas("Canvas");
    Image& row = AddImage(canvas, "Digits", {0, 0}, {300, 50});
    row.sceneObject().AddComponent<HorizontalLayoutGroup>().SetChildAlignment(
        TextAnchor::MiddleLeft);
    std::vector<Image*> digits;
    for (const char* name : {"1", "2", "8"}) {
        auto& digit = world.CreateObject(name, &row.transform()).AddComponent<Image>();
        digit.rectTransform().SetSizeDelta({20, 30});
        digits.push_back(&digit);
    }
    world.RunFrame(1.f / 60);
    EXPECT_EQ(digits[0]->transform().position().x, 200.f - 150.f + 10.f);
    // Reorders the siblings without adding or removing a component. The row then reads 2, 8, 1,
    // with centres at 60, 80 and 100.
    digits[0]->transform().SetAsLastSibling();
    world.RunFrame(1.f / 60);
    EXPECT_EQ(digits[1]->transform().position().x, 60.f);
    EXPECT_EQ(digits[0]->transform().position().x, 100.f) << "the last sibling is last in the row";
    // x = 101 lies within the 90 to 110 now covered by the moved digit, so hit tests see the new
    // places too.
    EXPECT_EQ(HitNames({101, 400}), (std::vector<std::string>{"1", "Digits"}));
}
