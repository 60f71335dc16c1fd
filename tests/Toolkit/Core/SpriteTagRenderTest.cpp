// Rich-text <sprite> tags drawn from a sprite bundle, in real pixels: a label read from a scene
// data file refers to a bundle data file whose sprites are image resources (run under Xvfb;
// skipped where no display exists).
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/DataFile.h"
#include "engine/core/Errors.h"
#include "engine/core/World.h"
#include "engine/input/InputTypes.h"
#include "engine/input/Screen.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "src/Toolkit/Core/ToolkitCoreTypes.h"
#include "src/Toolkit/Core/UtilsText.h"
#include "tests/support/HiddenGlWindow.h"
#include "tests/support/TempDirectory.h"

namespace {

// Used for both the engine's screen size and the hidden window, so layout and the pixels read back
// share one size.
constexpr int kWidth = 320, kHeight = 160;

struct Rgb {
    int r, g, b;
};

class SpriteTagRender : public ::testing::Test {
protected:
    // The scene and bundle files name their types as text, so those types have to be registered
    // before a test reads one.
    static void SetUpTestSuite() {
        engine::RegisterInputTypes();
        engine::RegisterRenderTypes();
        engine::RegisterUiTypes();
        Olvarn::RegisterToolkitCoreTypes();
    }
    void SetUp() override {
        engine::Screen::SetSize(kWidth, kHeight);
        // The image writer does not create folders, so this one must exist first.
        std::filesystem::create_directories(_root.path() / "Sprites");
        WriteImage("Sprites/gem", {255, 0, 0});
        WriteImage("Sprites/leaf", {0, 255, 0});
        // The keys are single characters and the values are resource paths without an extension;
        // WriteImage adds the .png. The leaf is kept under "5", which is not its file name, so
        // finding it by "5" proves a lookup by key.
        Write("Icons.json", R"({"type": "CharSpriteBundle", "fields": {"_dict": {"_list": [
            {"_key": "5", "_value": "Sprites/leaf"}, {"_key": "g", "_value": "Sprites/gem"}]}}})");
        engine::Resources::SetRoot(_root.path());
        if (auto why = testing_support::DrawInHiddenGlWindow(_world, "sprite tag render test",
                                                             kWidth, kHeight)) {
            GTEST_SKIP() << *why;
        }
    }
    // Also runs when SetUp skipped the test. The world goes down before the resources its objects
    // use are unloaded, and the root and screen size are static state that would otherwise leak
    // into the next test.
    void TearDown() override {
        _world.Shutdown();
        engine::Resources::UnloadAll();
        engine::Resources::SetRoot({});
        engine::Screen::Reset();
    }
    void Write(const std::string& path, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything reads it.
        std::ofstream(_root.path() / path) << text;
    }
    void WriteImage(const std::string& path, Rgb colour) {
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < 16 * 16; ++i) {
            pixels.insert(pixels.end(),
                          {static_cast<std::uint8_t>(colour.r), static_cast<std::uint8_t>(colour.g),
                           static_cast<std::uint8_t>(colour.b), 255});
        }
        // The last argument is the row length in bytes: 16 pixels of 4 channels make 64.
        ASSERT_TRUE(stbi_write_png((_root.path() / (path + ".png")).string().c_str(), 16, 16, 4,
                                   pixels.data(), 64));
    }
    // A black screen with one white 60-pixel label across its middle, from a scene data file.
    engine::Text& Label(const std::string& text, bool withBundle = true) {
        // Leaves the field out altogether when no bundle is wanted; "Icons" refers to the
        // Icons.json written in SetUp.
        const std::string bundle = withBundle ? R"(, "_spriteAsset": "Icons")" : "";
        const std::string scene = R"({"objects": [
          {"name": "Camera", "components": [{"type": "Camera", "fields": {"_clearColor": [0, 0, 0, 1]}}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Label", "components": [
              {"type": "RectTransform", "fields": {"_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}},
              {"type": "Text", "fields": {"_text": )" +
                                  Quoted(text) +
                                  R"(, "_fontSize": 60, "_alignment": 4, "_color": [1, 1, 1, 1])" +
                                  bundle + "}}]}]}]}";
        // Kept so that a test loading several labels can destroy one scene before reading the
        // next.
        _roots = engine::DataFile::ReadScene(_world, scene, "SpriteTags.json");
        for (int i = 0; i < 2; ++i) _world.RunFrame(1.f / 60);
        return *_world.FindObjectOfType<engine::Text>();
    }
    // How many pixels of the frame are near `colour`.
    int Count(Rgb colour) {
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns an int.
        EXPECT_TRUE(_world.System<engine::RenderSystem>().ReadPixels(rgba, width, height));
        int count = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            // Each channel may be off by up to 39, so pure red matches from 216 upwards with green
            // and blue below 40. Strongly blended edge pixels are left out, which is why the tests
            // use loose bounds.
            count += std::abs(rgba[i] - colour.r) < 40 && std::abs(rgba[i + 1] - colour.g) < 40 &&
                     std::abs(rgba[i + 2] - colour.b) < 40;
        }
        return count;
    }

    static std::string Quoted(const std::string& text) {
        std::string quoted = "\"";
        // Turns each double quote into a backslash and a quote, so a tag's own quotes do not end
        // the JSON string. Nothing else is escaped, so the text must not hold backslashes or line
        // breaks.
        for (const char c : text) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
        return quoted + "\"";
    }

    // Declared before the world, so the folder is removed after the world is gone.
    testing_support::TempDirectory _root;
    engine::World _world;
    std::vector<engine::SceneObject*> _roots;
};

TEST_F(SpriteTagRender, ATagDrawsTheBundlesSpriteInsteadOfItsText) {
    const engine::Text& label = Label("x" + Olvarn::Utils::ToRichTextSpriteName("gem") + "x");
    ASSERT_TRUE(label.spriteAsset()) << "the bundle is read through the label's field";
    const int red = Count({255, 0, 0});
    // A line's ascent high (about 45 pixels at size 60) and square like the picture.
    EXPECT_GT(red, 30 * 30) << "the gem sprite";
    // A square of about 45 by 45 is 2025 pixels, well between the bounds of 900 and 4900; a sprite
    // drawn twice as wide and high would break this one.
    EXPECT_LT(red, 70 * 70);
    EXPECT_GT(Count({255, 255, 255}), 50) << "the two letters beside it";
    EXPECT_EQ(Count({0, 255, 0}), 0) << "no other sprite";
}

TEST_F(SpriteTagRender, AOneCharacterNameIsTheSpriteKeptUnderThatCharacter) {
    Label(R"(<sprite name="5"><sprite name=g>)");
    EXPECT_GT(Count({0, 255, 0}), 30 * 30) << "the sprite under '5'";
    EXPECT_GT(Count({255, 0, 0}), 30 * 30) << "the unquoted name finds the gem";
}

TEST_F(SpriteTagRender, WithoutTheSpriteTheTagShowsAsText) {
    struct Case {
        const char* what;
        std::string text;
        bool withBundle;
    };
    for (const Case& c :
         {Case{"a name the bundle lacks", R"(<sprite name="ruby">)", true},
          Case{"a label without a sprite asset", R"(<sprite name="gem">)", false}}) {
        SCOPED_TRACE(c.what);
        Label(c.text, c.withBundle);
        // In the second case the gem exists on disk and in the bundle, so no red means that a
        // label without the reference does not find it by itself.
        EXPECT_EQ(Count({255, 0, 0}), 0);
        EXPECT_GT(Count({255, 255, 255}), 200) << "the tag's characters";
        // A label left over would add its white pixels to the next count, and Label could return
        // the old Text instead of the new one.
        for (engine::SceneObject* root : _roots) _world.Destroy(*root);
        _world.RunFrame(1.f / 60);
    }
}

}  // namespace
