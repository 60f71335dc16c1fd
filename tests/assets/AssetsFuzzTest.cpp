// Runs the fuzz entry points over a small corpus of malformed inputs and over every truncation
// and many byte changes of valid ones, so every CI build exercises what the libFuzzer targets
// check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/assets/AssetsFuzz.h"

namespace {

// The document that the truncation and byte-change tests damage. Its references stay inside its
// own tree, as 'L/B' for the child B, and it names no template or asset: the fuzz world's resource
// root holds no files, so such a name would make the whole document a refusal.
constexpr const char* kValid = R"({"name": "L", "layer": 0, "active": true,
 "transform": {"position": [1, 2, 3], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]},
 "components": [{"type": "Marker", "enabled": true, "fields": {"_code": 3, "_speed": 0.5, "_on": true,
   "_label": "x", "_offset": [0, 1, 0], "_turn": [10, 20, 30], "_tint": "#10203040", "_mode": 1,
   "_target": {"ref": "L/B"}, "_partner": {"ref": "L/B", "component": "Marker"},
   "_anchor": {"ref": "L"}, "_partners": [null, {"ref": "L"}], "_spots": [{"cell": [1, 2], "tags": [1]}],
   "_notes": null}}, {"type": "Beacon", "fields": {"_range": 2}}],
 "children": [{"name": "B", "components": [{"type": "Marker"}], "children": [{"name": "C"}]}]})";

// The entries range from broken JSON to well-formed JSON of the wrong shape and values just past a
// limit: -2147483649 is one below the smallest 32-bit integer, and -1e39 is beyond a float's
// largest magnitude of about 3.4e38. The entry with line breaks in its name and layer tries the
// rule that a message stays on one line. An entry need not be refused; the test asks only that the
// rules hold.
const char* const kCorpus[] = {
    "",
    " ",
    "{",
    "}",
    "[]",
    "null",
    "0",
    "\"text\"",
    "{\"name\": }",
    "{\"name\": \"\\ud800\"}",
    "{\"name\": \"\xff\xfe\"}",
    "{\"objects\": 5}",
    "{\"objects\": [[]]}",
    "{\"objects\": [{}, 3]}",
    "{\"type\": 1}",
    "{\"type\": \"Palette\", \"fields\": []}",
    "{\"type\": \"Palette\", \"fields\": {\"_colors\": 1}}",
    "{\"children\": [{\"children\": {}}]}",
    "{\"components\": {}}",
    "{\"components\": [1]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": 1}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_spots\": [1]}}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_partners\": [1]}}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_target\": {\"ref\": \"\"}}}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_target\": {\"ref\": \"/\"}}}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_target\": {\"ref\": 1}}}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_target\": {\"ref\": \"Object\", "
    "\"index\": 1}}}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_target\": {\"template\": "
    "\"/etc/passwd\"}}}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_notes\": \"\"}}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_tint\": \"#\"}}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_code\": -2147483649}}]}",
    "{\"components\": [{\"type\": \"Marker\", \"fields\": {\"_speed\": -1e39}}]}",
    "{\"name\": \"a\\nb\", \"layer\": \"x\\ny\"}",
    "{\"transform\": {\"rotation\": [1e38, 1e38, 1e38, 1e38]}}",
    "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
    "[[[[[[",
};

TEST(DataFileFuzz, MalformedDocumentsKeepTheRules) {
    for (const char* input : kCorpus) {
        SCOPED_TRACE(input);
        EXPECT_EQ(assets_test::FuzzDataFile(input), "");
    }
}

TEST(DataFileFuzz, ValidDocumentIsAcceptedAndRoundTrips) {
    bool accepted = false;
    // A refused document can keep the rules as well and return an empty string, so acceptance has
    // to be asked for separately.
    EXPECT_EQ(assets_test::FuzzDataFile(kValid, &accepted), "");
    EXPECT_TRUE(accepted);
}

// Inputs on which fuzz_data_file once failed, each named for what broke.
TEST(DataFileFuzz, InputsTheFuzzerFoundKeepTheRules) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(MORVANE_SOURCE_DIR) / "tests/fuzz/regressions/fuzz_data_file")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string input(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(assets_test::FuzzDataFile(input), "") << entry.path();
        ++inputs;
    }
    // Without this an empty folder would pass with nothing checked; a missing one already fails,
    // since directory_iterator throws.
    EXPECT_GT(inputs, 0);
}

TEST(DataFileFuzz, EveryTruncationKeepsTheRules) {
    const std::string valid = kValid;
    // The full length is left out, as the whole document has its own test. The view is cut without
    // a terminator, so a reader that ignored the given length would run on into the rest of the
    // document.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        const std::string broken =
            assets_test::FuzzDataFile(std::string_view(valid).substr(0, length));
        ASSERT_EQ(broken, "") << "truncated to " << length << " bytes";
    }
}

TEST(DataFileFuzz, ChangedBytesKeepTheRules) {
    const std::string valid = kValid;
    const char replacements[] = {'"', '{', ']', '0', '\0', '/', '\\', 'x'};
    for (std::size_t at = 0; at < valid.size(); ++at) {
        std::string changed = valid;
        // The position picks the replacement, in turns of eight: byte 0 becomes a quote, byte 3 a
        // '0', byte 8 a quote again. The result may still be a valid document, as acceptance is
        // not checked.
        changed[at] = replacements[at % sizeof replacements];
        const std::string broken = assets_test::FuzzDataFile(changed);
        ASSERT_EQ(broken, "") << "byte " << at << " changed: " << changed;
    }
}

// A 16-bit stereo WAVE with an odd-sized chunk before the data.
std::string ValidWav() {
    // Little-endian bytes, lowest first: le(8000, 4) gives 40 1F 00 00 in hex.
    auto le = [](std::uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>(v >> (8 * i));
        return out;
    };
    // PCM, 2 channels, 8000 frames a second, 32000 bytes a second, 4 bytes a frame, 16 bits a
    // sample. The fourth number has to be 8000 times 4 for the header to agree with itself.
    const std::string fmt = le(1, 2) + le(2, 2) + le(8000, 4) + le(32000, 4) + le(4, 2) + le(16, 2);
    const std::string data = le(1, 2) + le(2, 2) + le(0xFFFF, 2) + le(0x8000, 2);
    // The junk chunk states 3 bytes, and the zero byte after 'abc' is the padding that RIFF wants
    // after an odd size without counting it. The body comes to 56 bytes and the file to 64.
    const std::string body = "WAVEfmt " + le(16, 4) + fmt + "junk" + le(3, 4) + "abc" +
                             std::string(1, '\0') + "data" +
                             le(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST(AudioClipFuzz, TruncationsAndChangedBytesKeepTheRules) {
    const std::string valid = ValidWav();
    for (std::size_t length = 0; length <= valid.size(); ++length) {
        ASSERT_EQ(assets_test::FuzzAudioClip(std::string_view(valid).substr(0, length)), "")
            << length;
    }
    for (std::size_t at = 0; at < valid.size(); ++at) {
        // In a size field these values make lengths that are slightly off or far past the end:
        // 0xFF in the top byte of the data size turns 8 into 0xFF000008.
        for (const char value : {'\0', '\xff', '\x7f', '\x01'}) {
            std::string changed = valid;
            changed[at] = value;
            ASSERT_EQ(assets_test::FuzzAudioClip(changed), "") << "byte " << at;
        }
    }
    EXPECT_EQ(assets_test::FuzzAudioClip("OggS not really a vorbis stream"), "");
}

}  // namespace
