/*
 * Checks asset bundles from their saved JSON to the dictionaries built from them. A fixture writes
 * tiny images into a temporary folder and makes it the resource root; Read then parses JSON text,
 * during which the paths in it are resolved to sprites or textures. The types must be registered
 * before anything is read, and the images must exist before a bundle names them. Tests without
 * files cover asset names, the built-in number keys and TryAdd.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/DataFile.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "src/Toolkit/Core/CharSpriteBundle.h"
#include "src/Toolkit/Core/ObjectBundle.h"
#include "src/Toolkit/Core/Texture2048Bundle.h"
#include "src/Toolkit/Core/ToolkitCoreTypes.h"
#include "src/Toolkit/Core/UtilsCollections.h"
#include "tests/support/TempDirectory.h"

namespace {

using engine::Sprite;
using engine::Texture;
using Olvarn::CharSpriteBundle;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A minimal bundle type for these tests. Its JSON needs the name "CoinSprites" as its type, which
// is registered in SetUpTestSuite.
class CoinSprites final : public Olvarn::ObjectBundle<Sprite> {
public:
    ENGINE_SETTINGS_ASSET(CoinSprites)
};

// Bundles read from data files over image resources written into a fresh resource folder.
class BundleFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::RegisterRenderTypes();
        Olvarn::RegisterToolkitCoreTypes();
        engine::SettingsAssetTypes::Register<CoinSprites>();
    }
    // Runs for each test, with a folder of its own. "Other/coin" has the same last segment as
    // "Sprites/coin", which gives the two sprites one name.
    void SetUp() override {
        std::filesystem::create_directories(_root.path() / "Sprites");
        for (const char* name : {"coin", "gem", "digit_1", "digit_2"})
            WriteImage(std::string("Sprites/") + name);
        std::filesystem::create_directories(_root.path() / "Other");
        WriteImage("Other/coin");
        engine::Resources::SetRoot(_root.path());
    }
    // Drops what was loaded from this test's folder before the root is reset, so the next test
    // cannot get a cached asset from a folder that is gone.
    void TearDown() override {
        engine::Resources::UnloadAll();
        engine::Resources::SetRoot({});
    }
    void WriteImage(const std::string& path) {
        // One opaque white pixel in four channels; its row is therefore 4 bytes long, the last
        // argument of the call below.
        const std::uint8_t pixels[4] = {255, 255, 255, 255};
        ASSERT_TRUE(
            stbi_write_png((_root.path() / (path + ".png")).string().c_str(), 1, 1, 4, pixels, 4));
    }
    template <class T>
    std::shared_ptr<T> Read(const std::string& text) {
        // Gives null if the text describes another type of asset, hence the ASSERT on the bundle
        // in tests that go on to use it.
        return std::dynamic_pointer_cast<T>(
            engine::DataFile::ReadSettingsAsset(text, "Bundle.json"));
    }

    testing_support::TempDirectory _root;
};

// A given name outranks the path. Without one, the folders and the extension are cut off:
// "Fonts/wqy.ttc" gives "wqy".
TEST(AssetNames, AreThePathsLastSegmentUnlessGiven) {
    auto texture = std::make_shared<Texture>(1, 1, std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(texture->name(), "");
    texture->SetPath("Sprites/UI/coin");
    EXPECT_EQ(texture->name(), "coin");
    texture->SetPath("Fonts/wqy.ttc");
    EXPECT_EQ(texture->name(), "wqy");
    texture->SetName("gold");
    EXPECT_EQ(texture->name(), "gold");
}

TEST_F(BundleFiles, ANameBundleFindsSpritesByNameAndTheFirstOfASharedNameWins) {
    // Four entries, of which two are called "coin" and one is null, so the dictionary ends up with
    // two.
    const auto bundle = Read<CoinSprites>(
        R"({"type": "CoinSprites", "fields": {"_list": ["Sprites/coin", "Sprites/gem", "Other/coin", null]}})");
    ASSERT_TRUE(bundle);
    const auto byName = bundle->BuildNameDictionary();
    ASSERT_EQ(byName.size(), 2u) << "two named coin give one entry; the empty slot none";
    EXPECT_EQ(byName.at("coin"), bundle->list()[0]);
    EXPECT_EQ(byName.at("coin")->path(), "Sprites/coin");
    // Loading the same path again must give the very same object, not an equal copy.
    EXPECT_EQ(byName.at("gem"), Sprite::Load("Sprites/gem"));
}

// A key without a sprite stays in the dictionary with a null value, unlike the name bundle, where
// a null has no name to be stored under.
TEST_F(BundleFiles, ACharBundleGivesItsSpritesByCharacter) {
    const auto bundle =
        Read<CharSpriteBundle>(R"({"type": "CharSpriteBundle", "fields": {"_dict": {"_list": [
        {"_key": "1", "_value": "Sprites/digit_1"}, {"_key": "2", "_value": "Sprites/digit_2"}, {"_key": "k", "_value": null}]}}})");
    ASSERT_TRUE(bundle);
    auto sprites = bundle->BuildDictionary();
    EXPECT_EQ(sprites.size(), 3u);
    EXPECT_EQ(sprites.at('2')->name(), "digit_2");
    EXPECT_EQ(sprites.at('k'), nullptr);
    sprites.erase('1');
    EXPECT_TRUE(bundle->dictionary().ContainsKey('1'))
        << "the dictionary handed out is the caller's own";

    std::vector<std::string> names;
    for (const auto& sprite : *bundle) names.push_back(sprite ? sprite->name() : "-");
    EXPECT_THAT(names, ElementsAre("digit_1", "digit_2", "-")) << "the values in the saved order";

    // Writes, reads back and writes again. Equal text shows that nothing is lost or reordered, the
    // null entry included.
    const std::string written = engine::DataFile::WriteSettingsAsset(*bundle);
    const auto again = Read<CharSpriteBundle>(written);
    EXPECT_EQ(engine::DataFile::WriteSettingsAsset(*again), written);
    EXPECT_EQ(again->BuildDictionary().at('1'), Sprite::Load("Sprites/digit_1"));
}

TEST_F(BundleFiles, ATextureBundleFindsTexturesByName) {
    const auto bundle = Read<Olvarn::Prototype::Texture2048Bundle>(
        R"({"type": "Texture2048Bundle", "fields": {"_textures": ["Sprites/digit_2", "Sprites/gem"]}})");
    ASSERT_TRUE(bundle);
    const auto byName = bundle->BuildNameDictionary();
    EXPECT_EQ(byName.size(), 2u);
    EXPECT_EQ(byName.at("digit_2")->width(), 1);
    EXPECT_EQ(byName.at("gem"), bundle->textures()[1]);
}

TEST_F(BundleFiles, AnEmptyBundleBuildsEmptyDictionaries) {
    EXPECT_TRUE(
        Read<CharSpriteBundle>(R"({"type": "CharSpriteBundle"})")->BuildDictionary().empty());
    EXPECT_TRUE(Read<CoinSprites>(R"({"type": "CoinSprites"})")->BuildNameDictionary().empty());
}

TEST_F(BundleFiles, ABundleNamingAMissingSpriteIsRefusedNamingTheField) {
    // Reading must throw as a whole rather than leave a null in the list. The message gives the
    // asset, the path of the field down to its index, and the resource.
    try {
        (void)Read<CoinSprites>(
            R"({"type": "CoinSprites", "fields": {"_list": ["Sprites/none"]}})");
        FAIL() << "expected a refusal";
    } catch (const engine::DataFileError& error) {
        EXPECT_STREQ(
            error.what(),
            "settings asset 'Bundle.json': /fields/_list/0: no resource at 'Sprites/none'");
    }
}

TEST(CharSpriteBundle, NumberBundleHoldsTheDigitsThenTheSuffixLettersWithoutSprites) {
    CharSpriteBundle bundle;
    bundle.NumberBundle();
    bundle.NumberBundle();  // again: the same sixteen keys, nothing doubled
    const auto keys = bundle.dictionary().Keys();
    // Ten digits and six letters, in the order they were added, since keys are joined as the
    // dictionary lists them.
    EXPECT_EQ(std::string(keys.begin(), keys.end()), "0123456789kMGTPE");
    for (const auto& sprite : bundle) EXPECT_EQ(sprite, nullptr);
}

// The same helper must work on a standard map and on the serialisable dictionary, and the first
// value must survive a refused add.
TEST(TryAdd, AddsOnlyAnAbsentKey) {
    std::unordered_map<char, int> plain;
    EXPECT_TRUE(Olvarn::Utils::TryAdd(plain, 'a', 1));
    EXPECT_FALSE(Olvarn::Utils::TryAdd(plain, 'a', 2));
    EXPECT_EQ(plain.at('a'), 1);
    Olvarn::SerializableDictionary<char, int> saved;
    EXPECT_TRUE(Olvarn::Utils::TryAdd(saved, 'a', 1));
    EXPECT_FALSE(Olvarn::Utils::TryAdd(saved, 'a', 2));
    EXPECT_EQ(saved['a'], 1);
}

}  // namespace
