// Real pixels from the OpenGL back end (run under Xvfb; skipped where no display exists).
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/HiddenGlWindow.h"
#include "tests/support/PixelDifference.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

constexpr int kWidth = 160, kHeight = 120;
// How far a channel of one pixel may differ between two contexts drawing the same frame.
constexpr int kApiTolerance = 2;

struct Pixels {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    // (x, y) from the lower-left corner, as screen points are.
    [[nodiscard]] Color At(int x, int y) const {
        const auto* p =
            &rgba[(static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)) *
                  4];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    }
    [[nodiscard]] int CountBright(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) count += At(x, y).r > 0.5f ? 1 : 0;
        }
        return count;
    }
};

class GlRender : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(kWidth, kHeight);
        if (auto why =
                testing_support::DrawInHiddenGlWindow(world, "render test", kWidth, kHeight)) {
            GTEST_SKIP() << *why;
        }
    }
    void TearDown() override {
        world.Shutdown();
        Screen::Reset();
    }

    // Draws one frame, writes it as a PNG and reads the file back.
    Pixels Screenshot() {
        world.RunFrame(1.f / 60);
        const auto file = directory.path() / "frame.png";
        EXPECT_TRUE(world.System<RenderSystem>().SaveScreenshot(file));
        Pixels pixels;
        int channels = 0;
        stbi_uc* data =
            stbi_load(file.string().c_str(), &pixels.width, &pixels.height, &channels, 4);
        EXPECT_NE(data, nullptr) << "the screenshot is not a readable PNG";
        if (data) {
            pixels.rgba.assign(data,
                               data + static_cast<std::size_t>(pixels.width * pixels.height * 4));
            stbi_image_free(data);
        }
        return pixels;
    }

    Camera& AddCamera(Color clear) {
        SceneObject& object = world.CreateObject("Camera");
        object.transform().SetPosition({0, 0, -5});
        auto& camera = object.AddComponent<Camera>();
        camera.SetClearColor(clear);
        return camera;
    }

    World world;
    testing_support::TempDirectory directory;
};

}  // namespace

TEST_F(GlRender, RedCubeOnBlueClearColour) {
    AddCamera({0, 0, 1, 1});
    SceneObject& sun = world.CreateObject("Sun");
    sun.AddComponent<Light>();  // shines along +z, onto the cube's front
    auto& cube = world.CreateObject("Cube").AddComponent<MeshRenderer>();
    cube.SetPrimitive(PrimitiveType::Cube);
    cube.material()->SetColor({1, 0, 0, 1});

    const Pixels pixels = Screenshot();
    ASSERT_EQ(pixels.width, kWidth);
    ASSERT_EQ(pixels.height, kHeight);
    const Color middle = pixels.At(kWidth / 2, kHeight / 2);
    EXPECT_GT(middle.r, 0.8f);
    EXPECT_LT(middle.g, 0.1f);
    EXPECT_LT(middle.b, 0.1f);
    const Color corner = pixels.At(2, 2);
    EXPECT_LT(corner.r, 0.1f);
    EXPECT_GT(corner.b, 0.9f);
}

TEST_F(GlRender, EmissionLightsAnUnlitCube) {
    AddCamera(Color::Black());
    auto& cube = world.CreateObject("Cube").AddComponent<MeshRenderer>();
    cube.SetPrimitive(PrimitiveType::Cube);
    cube.material()->SetColor(Color::Black());
    cube.material()->SetColor(Material::kEmissionColor, {0, 1, 0, 1});
    EXPECT_LT(Screenshot().At(kWidth / 2, kHeight / 2).g, 0.1f) << "no emission before the keyword";
    cube.material()->EnableKeyword(Material::kEmissionKeyword);
    EXPECT_GT(Screenshot().At(kWidth / 2, kHeight / 2).g, 0.9f);
}

TEST_F(GlRender, LevelLabelDrawsItsGlyphsWhereItStands) {
    AddCamera(Color::Black());
    SceneObject& canvasObject = world.CreateObject("Canvas");
    canvasObject.AddComponent<Canvas>();
    SceneObject& labelObject = world.CreateObject("Label", &canvasObject.transform());
    auto& label = labelObject.AddComponent<Text>();
    label.SetText("关卡 1");
    label.SetFontSize(32);
    label.SetAlignment(TextAnchor::MiddleLeft);
    // A 120 x 40 box whose left edge sits 20 pixels from the screen's left, centred vertically.
    auto& rect = label.rectTransform();
    rect.SetAnchors({0, 0.5f}, {0, 0.5f});
    rect.SetPivot({0, 0.5f});
    rect.SetSizeDelta({120, 40});
    rect.SetAnchoredPosition({20, 0});

    const Pixels pixels = Screenshot();
    const int top = kHeight / 2 + 20, bottom = kHeight / 2 - 20;
    // "关卡" takes the first two 32-pixel cells; "1" follows after the space.
    EXPECT_GT(pixels.CountBright(20, bottom, 52, top), 40) << "no glyph pixels for 关";
    EXPECT_GT(pixels.CountBright(52, bottom, 84, top), 40) << "no glyph pixels for 卡";
    EXPECT_GT(pixels.CountBright(84, bottom, 140, top), 10) << "no glyph pixels for 1";
    EXPECT_EQ(pixels.CountBright(0, 0, kWidth, bottom), 0) << "glyph pixels below the label";
    EXPECT_EQ(pixels.CountBright(0, top, kWidth, kHeight), 0) << "glyph pixels above the label";
    EXPECT_EQ(pixels.CountBright(0, 0, 18, kHeight), 0) << "glyph pixels left of the label";
}

TEST_F(GlRender, ImagesTintTheirRectangleOverTheScene) {
    AddCamera({0, 0, 1, 1});
    SceneObject& canvasObject = world.CreateObject("Canvas");
    canvasObject.AddComponent<Canvas>();
    auto& image = world.CreateObject("Panel", &canvasObject.transform()).AddComponent<Image>();
    image.SetColor({1, 0, 0, 1});
    image.rectTransform().SetSizeDelta({40, 40});  // centred on the screen
    const Pixels pixels = Screenshot();
    EXPECT_GT(pixels.At(kWidth / 2, kHeight / 2).r, 0.9f);
    EXPECT_GT(pixels.At(kWidth / 2 + 30, kHeight / 2).b, 0.9f);
    image.SetEnabled(false);
    EXPECT_GT(Screenshot().At(kWidth / 2, kHeight / 2).b, 0.9f) << "a disabled image is not drawn";
}

namespace {

// A checker texture of four colours, so texturing and filtering show in the pixels.
std::shared_ptr<Texture> Checker() {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool odd = ((x / 2) + (y / 2)) % 2 != 0;
            const std::uint8_t texel[4] = {odd ? std::uint8_t{250} : std::uint8_t{40},
                                           static_cast<std::uint8_t>(x * 30),
                                           static_cast<std::uint8_t>(y * 30), 255};
            pixels.insert(pixels.end(), texel, texel + 4);
        }
    }
    return std::make_shared<Texture>(8, 8, std::move(pixels));
}

// One frame with every kind of draw the back end makes, on a context of `api`: lit, textured,
// emissive and see-through meshes, a world-space line, overlay images and text, and an
// immediate-mode window. Empty when no such context can be made here.
Pixels DrawEveryKindOfDraw(GlApi api) {
    Screen::SetSize(kWidth, kHeight);
    Pixels pixels;
    {
        World world;
        if (testing_support::DrawInHiddenGlWindow(world, "api test", kWidth, kHeight,
                                                  GlWindowSettings{.api = api})) {
            Screen::Reset();
            return pixels;
        }
        SceneObject& cameraObject = world.CreateObject("Camera");
        cameraObject.transform().SetPosition({0, 0, -6});
        cameraObject.AddComponent<Camera>().SetClearColor({0.1f, 0.15f, 0.3f, 1});
        SceneObject& sun = world.CreateObject("Sun");
        sun.transform().SetEulerAngles({30, 40, 0});
        sun.AddComponent<Light>();
        auto& cube = world.CreateObject("Cube").AddComponent<MeshRenderer>();
        cube.SetPrimitive(PrimitiveType::Cube);
        cube.transform().SetEulerAngles({20, 35, 10});
        cube.transform().SetPosition({-1.2f, 0.3f, 0});
        cube.material()->SetMainTexture(Checker());
        auto& glowing = world.CreateObject("Sphere").AddComponent<MeshRenderer>();
        glowing.SetPrimitive(PrimitiveType::Sphere);
        glowing.transform().SetPosition({1.3f, 0.4f, 0.5f});
        glowing.material()->SetColor({0.2f, 0.3f, 0.9f, 1});
        glowing.material()->SetColor(Material::kEmissionColor, {0.3f, 0.1f, 0, 1});
        glowing.material()->EnableKeyword(Material::kEmissionKeyword);
        auto& glass = world.CreateObject("Glass").AddComponent<MeshRenderer>();
        glass.SetPrimitive(PrimitiveType::Quad);
        glass.transform().SetPosition({0, -0.6f, -1});
        glass.transform().SetLocalScale({3, 1, 1});
        glass.material()->SetColor({1, 0.8f, 0.2f, 0.5f});
        auto& line = world.CreateObject("Line").AddComponent<LineRenderer>();
        const Vec3 points[] = {{-2.5f, -1.5f, 0}, {0, 1.6f, 0}, {2.5f, -1.5f, 0}};
        line.SetPositions(points);
        line.SetWidth(0.08f, 0.2f);
        line.SetColor({1, 0, 1, 1}, {0, 1, 1, 0.6f});

        SceneObject& canvasObject = world.CreateObject("Canvas");
        canvasObject.AddComponent<Canvas>();
        auto& panel = world.CreateObject("Panel", &canvasObject.transform()).AddComponent<Image>();
        panel.SetColor({0.9f, 0.9f, 0.9f, 0.7f});
        panel.rectTransform().SetSizeDelta({50, 20});
        panel.rectTransform().SetAnchoredPosition({45, -40});
        auto& label = world.CreateObject("Label", &canvasObject.transform()).AddComponent<Text>();
        label.SetText("关卡 12");
        label.SetFontSize(20);
        label.rectTransform().SetSizeDelta({120, 30});
        label.rectTransform().SetAnchoredPosition({0, 40});
        world.System<ImmediateGui>().AddScreen([] {
            ImGui::SetNextWindowPos(ImVec2(4, 70));
            ImGui::Begin("Panel", nullptr,
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
            ImGui::Button("Close");
            ImGui::End();
        });
        // Immediate-mode windows settle over their first frames.
        for (int i = 0; i < 3; ++i) world.RunFrame(1.f / 60);
        EXPECT_TRUE(
            world.System<RenderSystem>().ReadPixels(pixels.rgba, pixels.width, pixels.height));
        world.Shutdown();
    }
    Screen::Reset();
    return pixels;
}

}  // namespace

// What a phone's OpenGL ES draws is what the desktop's OpenGL draws: the same shaders, the same
// frame, pixel for pixel within rounding.
TEST(GlRenderApis, EveryKindOfDrawLooksTheSameOnCoreAndOnEs) {
    const Pixels core = DrawEveryKindOfDraw(GlApi::Core33);
    if (core.rgba.empty()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    const Pixels es = DrawEveryKindOfDraw(GlApi::Es3);
    if (es.rgba.empty()) GTEST_SKIP() << "no OpenGL ES 3.0 context here";
    ASSERT_EQ(es.width, core.width);
    ASSERT_EQ(es.height, core.height);
    // The frame holds something of each kind (not two blank screens that agree).
    EXPECT_GT(core.CountBright(0, 0, kWidth, kHeight), 400);
    const auto difference =
        testing_support::PixelDifference::Between(core.rgba, es.rgba, core.width);
    EXPECT_LE(difference.largest, kApiTolerance) << difference;
}

namespace {

// A white slab under the camera's view and a box standing on it, lit from the upper left.
struct ShadowScene {
    explicit ShadowScene(World& world) {
        SceneObject& eye = world.CreateObject("Camera");
        eye.transform().SetPosition({0, 10, 0});
        eye.transform().SetEulerAngles({90, 0, 0});  // straight down, +x to the right of the image
        eye.AddComponent<Camera>().SetClearColor(Color::Black());
        SceneObject& sun = world.CreateObject("Sun");
        sun.transform().SetEulerAngles({45, 90, 0});  // travels down and along +x
        light = &sun.AddComponent<Light>();
        SceneObject& ground = world.CreateObject("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.transform().SetLocalScale({20, 1, 20});
        ground.AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Cube);
        SceneObject& box = world.CreateObject("Box");
        box.transform().SetPosition({-1, 1, 0});
        box.AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Cube);
    }
    Light* light = nullptr;
};

float Luminance(Color c) {
    return (c.r + c.g + c.b) / 3;
}

}  // namespace

// The box's shadow falls on the ground beside it, away from the light; a ground point as far from
// the box on its lit side stays in the light. Without shadows both are alike.
TEST_F(GlRender, ACasterShadowsTheGroundAwayFromTheLight) {
    ShadowScene scene(world);
    const Camera& camera = *Camera::Main();
    auto at = [&](const Pixels& p, Vec3 point) {
        const Vec3 s = camera.WorldToScreenPoint(point);
        return Luminance(p.At(static_cast<int>(s.x), static_cast<int>(s.y)));
    };
    const Vec3 shaded{0.6f, 0, 0}, lit{-2.6f, 0, 0};  // the box spans x -1.5 .. -0.5
    const Pixels plain = Screenshot();
    EXPECT_NEAR(at(plain, shaded), at(plain, lit), 0.02f)
        << "no shadows unless the light casts them";

    scene.light->SetShadows(true);
    scene.light->SetShadowStrength(1);
    const Pixels shadowed = Screenshot();
    EXPECT_LT(at(shadowed, shaded), at(shadowed, lit) - 0.3f);
    EXPECT_NEAR(at(shadowed, lit), at(plain, lit), 0.02f) << "the lit ground is not darkened";
    // Half strength takes away about half as much.
    scene.light->SetShadowStrength(0.5f);
    const float half = at(Screenshot(), shaded);
    EXPECT_GT(half, at(shadowed, shaded) + 0.1f);
    EXPECT_LT(half, at(plain, shaded) - 0.1f);
}

// A face turned from the light is lit by the ambient light alone: a blend of the sky's and the
// ground's by how far it faces up, so a side face takes their mean and is never black.
TEST_F(GlRender, AFaceTurnedFromTheLightTakesTheSkyAndGroundAmbientBlend) {
    AddCamera(Color::Black());  // looks along +z at the cube's front face
    SceneObject& sun = world.CreateObject("Sun");
    sun.transform().SetEulerAngles({0, 180, 0});  // travels along -z: the front face is turned away
    sun.AddComponent<Light>();
    auto& cube = world.CreateObject("Cube").AddComponent<MeshRenderer>();
    cube.SetPrimitive(PrimitiveType::Cube);
    auto& render = world.System<RenderSystem>();

    render.SetHemisphereAmbient({0.6f, 0.6f, 0.6f, 1}, {0.2f, 0.2f, 0.2f, 1});
    EXPECT_NEAR(Screenshot().At(kWidth / 2, kHeight / 2).g, 0.4f, 0.02f);
    render.SetAmbientColor({0.3f, 0.3f, 0.3f, 1});
    EXPECT_NEAR(Screenshot().At(kWidth / 2, kHeight / 2).g, 0.3f, 0.02f);
}

// The sky gradient fills the view behind the world from its top colour to its bottom colour.
TEST_F(GlRender, TheSkyGradientRunsFromTheTopOfTheViewToItsBottomBehindTheWorld) {
    AddCamera({0, 1, 0, 1});
    SceneObject& sun = world.CreateObject("Sun");
    sun.AddComponent<Light>();
    auto& cube = world.CreateObject("Cube").AddComponent<MeshRenderer>();
    cube.SetPrimitive(PrimitiveType::Cube);
    cube.material()->SetColor({1, 1, 1, 1});
    world.System<RenderSystem>().SetSkyGradient({1, 0, 0, 1}, {0, 0, 1, 1});

    const Pixels pixels = Screenshot();
    const Color top = pixels.At(2, kHeight - 2), bottom = pixels.At(2, 1),
                middle = pixels.At(2, kHeight / 2);
    EXPECT_GT(top.r, 0.9f);
    EXPECT_LT(top.b, 0.1f);
    EXPECT_GT(bottom.b, 0.9f);
    EXPECT_LT(bottom.r, 0.1f);
    EXPECT_NEAR(middle.r, 0.5f, 0.05f);
    EXPECT_NEAR(middle.b, 0.5f, 0.05f);
    EXPECT_LT(top.g + bottom.g, 0.1f) << "the gradient replaces the clear colour";
    EXPECT_GT(pixels.At(kWidth / 2, kHeight / 2).g, 0.8f) << "the cube is drawn over it";
}
