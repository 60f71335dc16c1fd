// Fonts read in place from their files: glyphs from the default font, and a clear error for a
// file that holds none.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/Errors.h"
#include "engine/ui/Font.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

// Asks for one Latin letter and two Chinese characters, so a default font that covers only Latin
// would fail here.
TEST(Font, DefaultFontGivesLatinAndChineseGlyphs) {
    const std::shared_ptr<Font>& font = Font::Default();
    ASSERT_NE(font, nullptr) << "the default font is installed (fonts-wqy-microhei)";
    for (const char32_t c : {U'A', U'关', U'卡'}) {
        const Glyph* glyph = font->GetGlyph(c, 32);
        ASSERT_NE(glyph, nullptr);
        // A glyph must have both a visible width and an advance, or text would draw blank or on
        // top of itself.
        EXPECT_GT(glyph->size.x, 0);
        EXPECT_GT(glyph->advance, 0);
    }
    EXPECT_GT(font->lineHeight(32), 30);
}

TEST(Font, RefusesFilesThatHoldNoFontNamingThem) {
    testing_support::TempDirectory directory;
    const auto empty = directory.path() / "empty.ttf";
    // Opening the stream creates the file, and the temporary closes at the end of the statement,
    // before anything reads it.
    std::ofstream(empty, std::ios::binary).flush();
    const auto text = directory.path() / "notes.ttf";
    std::ofstream(text) << "not a font, only some text that is long enough to be read";
    // Three ways to fail: no bytes, bytes that are no font, and no file.
    for (const auto& path : {empty, text, directory.path() / "missing.ttf"}) {
        try {
            (void)Font::FromFile(path);
            // Reached only if loading raised no error.
            ADD_FAILURE() << "loaded " << path;
        } catch (const InvalidArgumentError& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
