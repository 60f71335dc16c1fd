/*
 * Runs the resource loader against real files in a temporary folder, then the WAVE decoder on byte
 * strings put together in memory. The fixture points the process-wide `Resources` root at that
 * folder, so a test writes a file, loads it by its path without the extension, and checks the
 * asset, the cache and the captured log. Async tests also have to run frames of a `World`, because
 * a request only becomes done while frames run. The decoder tests skip the folder and compare
 * samples or error texts directly. The last test checks where the root lies when none has been
 * set.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "engine/assets/ResourceDecoders.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// `Resources` keeps its root and cache in static state shared by the tests in this process, so the
// fixture sets the root before a test and undoes both afterwards. GoogleTest builds a new fixture
// object per test, which gives each one its own folder and world.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { Resources::SetRoot(_dir.path()); }
    void TearDown() override {
        // Without this, an asset cached here could answer a later test that loads the same name
        // from a different folder.
        Resources::UnloadAll();
        // An empty root brings back the default lookup, which `ResourcesRoot` below relies on too.
        Resources::SetRoot({});
    }
    // `name` is relative to the resource folder and includes the extension, unlike the names
    // passed to `Load`. Missing parent folders are created first, since opening a file does not
    // create them.
    void Write(const std::string& name, const std::string& bytes) {
        const fs::path file = _dir.path() / name;
        fs::create_directories(file.parent_path());
        // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
        // statement, so the file is complete before the test loads it.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Frames until `request` is done; how many it took. The worker thread runs in real time, so
    // frames are spaced out a little (a bound, not a measurement).
    int RunUntilDone(const ResourceRequest& request) {
        int frames = 0;
        // Reaching 5000 frames ends the wait without failing the test, so callers must check the
        // request or its asset themselves. With at least 1 ms between frames, that is five seconds
        // or more. A request that is already done returns 0.
        while (!request.isDone() && frames < 5000) {
            _world.RunFrame(1.f / 60.f);
            ++frames;
            if (!request.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }

    testing_support::TempDirectory _dir;
    World _world;
};

// Builds 16-bit PCM. For stereo the samples alternate left and right, so six samples make three
// frames.
std::string Wav16(int channels, int rate, const std::vector<std::int16_t>& samples) {
    auto u32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    // The samples are copied in the machine's own byte order, which matches WAVE's only on a
    // little-endian machine.
    std::string data(reinterpret_cast<const char*>(samples.data()), dataSize);
    // The "LIST" chunk in front of the data has an odd size of 3 and a padding byte after it. The
    // decoder must skip a chunk it doesn't use, padding included, or it would look for "data" one
    // byte too early.
    return "RIFF" + u32(36 + dataSize) + "WAVE" + "fmt " + u32(16) + u16(1) +
           u16(static_cast<std::uint16_t>(channels)) + u32(static_cast<std::uint32_t>(rate)) +
           u32(static_cast<std::uint32_t>(rate * channels * 2)) +
           u16(static_cast<std::uint16_t>(channels * 2)) + u16(16) + "LIST" + u32(3) + "abc" +
           std::string(1, '\0') + "data" + u32(dataSize) + data;
}

TEST_F(ResourcesTest, LoadsTextByPathWithoutExtensionAndCachesIt) {
    // The byte-order mark is a literal of its own because a hex escape takes in as many hex digits
    // as follow: joined up, the "A" of "Ann" would become part of the last escape.
    Write("Prototype/player_names.txt",
          "\xEF\xBB\xBF"
          "Ann\nBo\n");
    auto text = Resources::Load<TextAsset>("Prototype/player_names");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Ann\nBo\n");  // byte-order mark dropped
    EXPECT_EQ(text->path(), "Prototype/player_names");
    EXPECT_EQ(Resources::Load("Prototype//./player_names"), text);  // same cache entry
    EXPECT_TRUE(Resources::IsLoaded("Prototype/player_names"));
    EXPECT_EQ(Resources::FindFile("Prototype/player_names"), "Prototype/player_names.txt");

    // Unloading drops the cache's reference only. Since `text` still holds the old asset, a new
    // one cannot reuse its address, so the pointer comparison at the end does prove a second load.
    Resources::Unload("Prototype/player_names");
    EXPECT_FALSE(Resources::IsLoaded("Prototype/player_names"));
    EXPECT_EQ(text->text(), "Ann\nBo\n");  // the holder keeps its copy
    auto again = Resources::Load<TextAsset>("Prototype/player_names");
    ASSERT_TRUE(again);
    EXPECT_NE(again, text);
}

TEST_F(ResourcesTest, MissingResourceIsNullWithAWarning) {
    LogCapture log;
    EXPECT_EQ(Resources::Load("Nope/Missing"), nullptr);
    EXPECT_EQ(Resources::LoadTemplate("Nope/Missing"), nullptr);
    // `Load` and `LoadTemplate` warn once each, and `LoadChecked` throws instead of returning
    // null.
    EXPECT_EQ(log.Count(LogLevel::Warning, "no resource at 'Nope/Missing'"), 2);
    EXPECT_THROW((void)Resources::LoadChecked("Nope/Missing"), KeyNotFoundError);
}

TEST_F(ResourcesTest, RefusesPathsOutsideTheResourceFolder) {
    // The file really exists, next to the resource folder, so a refusal cannot be mistaken for a
    // missing file.
    Write("../outside.txt", "secret");
    // "A/../../outside" enters A, leaves it and then climbs out of the root, while "A/.." ends at
    // the root itself and so names no resource.
    for (const char* path : {"/etc/passwd", "../outside", "A/../../outside", "..", "", "A/.."}) {
        SCOPED_TRACE(path);
        try {
            (void)Resources::Load(path);
            ADD_FAILURE() << "not refused";
        } catch (const InvalidArgumentError& error) {
            EXPECT_NE(std::string(error.what()).find(Str("'", path, "'")), std::string::npos)
                << error.what();
        }
        // The async call throws at once, rather than handing back a request that later finishes
        // empty.
        EXPECT_THROW((void)Resources::LoadAsync(path), InvalidArgumentError);
    }
}

// Symbolic links are resolved before a file is read: inside the folder they work, out of it
// they are refused with an error naming the resource and where the link leads, and the file
// there is never read (so none of its bytes reach the log).
TEST_F(ResourcesTest, SymbolicLinksThatLeadOutOfTheResourceFolderAreRefused) {
    const testing_support::TempDirectory elsewhere;
    std::ofstream(elsewhere.path() / "system.json", std::ios::binary) << "\x1b[31mSECRET\x07";
    std::ofstream(elsewhere.path() / "notes.txt") << "SECRET";
    Write("Real/names.txt", "Ann");
    fs::create_directories(_dir.path() / "Links");
    // One link leads out as a file and the next as a folder, so the check has to cover links in
    // the middle of a path as well as at its end. The other two stay inside, one with a relative
    // target, which is resolved from the folder holding the link.
    fs::create_symlink(elsewhere.path() / "system.json", _dir.path() / "Links/Walker.json");
    fs::create_symlink(elsewhere.path(), _dir.path() / "Outside");
    fs::create_symlink("../Real/names.txt", _dir.path() / "Links/names.txt");
    fs::create_symlink(_dir.path() / "Real", _dir.path() / "Inside");

    LogCapture log;
    EXPECT_EQ(Resources::Load<TextAsset>("Links/names")->text(), "Ann");
    EXPECT_EQ(Resources::Load<TextAsset>("Inside/names")->text(), "Ann");
    for (const char* path : {"Links/Walker", "Outside/notes", "Outside/system"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Resources::Load(path), nullptr);
        EXPECT_EQ(Resources::LoadTemplate(path), nullptr);
        auto request = Resources::LoadAsync(path);
        RunUntilDone(*request);
        EXPECT_EQ(request->asset(), nullptr);
        // The count of 3 also shows that a refusal is not remembered silently: each way of loading
        // reports it again.
        EXPECT_EQ(log.Count(LogLevel::Error, Str("resource '", path)), 3)
            << "sync, template and async loads";
        EXPECT_TRUE(log.Contains(LogLevel::Error, "outside the folder"))
            << log.lines().back().message;
        EXPECT_TRUE(log.Contains(LogLevel::Error, elsewhere.path().string()));
    }
    for (const auto& line : log.lines())
        EXPECT_EQ(line.message.find("SECRET"), std::string::npos) << line.message;
}

// What a bad file says about itself reaches the log with its control characters and stray bytes
// escaped (by the JSON reader's own message, by the quoting of names, or at the end), so it
// cannot break the line, drive the terminal or make the line invalid UTF-8; valid UTF-8 text
// stays as it is.
TEST_F(ResourcesTest, ExcerptsOfBadFilesInTheLogEscapeControlCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string escaped;  // what the log shows of the file's own text
    };
    // In the first case the JSON escapes decode to real control characters, which the log must
    // escape again while leaving the Chinese text alone. In the second, 79 one-byte letters
    // precede a three-byte character, and the shortened name drops that character whole instead of
    // keeping part of it. The last two stop the JSON reader itself, at a raw control character and
    // at 0xff, a byte that never occurs in UTF-8.
    const Case cases[] = {
        {"a quoted type name",
         R"({"name": "x", "components": [{"type": "Bogus\u001b[2J\r\n关卡"}]})",
         "unknown component type 'Bogus\\x1b[2J\\r\\n关卡'"},
        {"a long name, cut between characters",
         R"({"components": [{"type": ")" + std::string(79, 'a') + "关卡\"}]}",
         "unknown component type '" + std::string(79, 'a') + "...'"},
        {"a control character in the text", "{\"name\": \"\x1b]0;title\x07",
         "last read: '\"<U+001B>'"},
        {"bytes that are not UTF-8", "{\"name\": \"\xff\xfe\x80\"}", "last read: '\"\\xff'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Bad/File.json", c.bytes);
        // A new capture per case keeps the count of one line from including earlier cases.
        LogCapture log;
        EXPECT_EQ(Resources::Load("Bad/File"), nullptr);
        // The cases reuse one file name, so the cache is emptied before the next one rewrites it.
        Resources::UnloadAll();
        ASSERT_EQ(log.lines().size(), 1u);
        const std::string& line = log.lines().front().message;
        EXPECT_NE(line.find("Bad/File.json"), std::string::npos) << line;
        EXPECT_NE(line.find(c.escaped), std::string::npos) << line;
        for (const char raw : {'\x1b', '\x07', '\r', '\n', '\xff'})
            EXPECT_EQ(line.find(raw), std::string::npos) << line;
    }
}

TEST_F(ResourcesTest, AsyncLoadCompletesOnALaterFrameOnTheMainThread) {
    Write("Audio/beep.wav", Wav16(2, 22050, {1, -1, 300, -300, 32767, -32768}));
    auto request = Resources::LoadAsync("Audio/beep");
    auto second = Resources::LoadAsync("Audio/beep");
    // No frame has run yet, so the request cannot be done however quickly the worker reads the
    // file.
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->path(), "Audio/beep");
    EXPECT_GE(RunUntilDone(*request), 1);
    // Both requests finish by the same frame and, as checked below, share one asset.
    ASSERT_TRUE(second->isDone());
    auto clip = std::dynamic_pointer_cast<AudioClipData>(request->asset());
    ASSERT_TRUE(clip);
    EXPECT_EQ(second->asset(), clip);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->sampleRate(), 22050);
    EXPECT_EQ(clip->samples(), (std::vector<std::int16_t>{1, -1, 300, -300, 32767, -32768}));
    // Length counts frames, not samples: six stereo samples are three frames.
    EXPECT_FLOAT_EQ(clip->lengthSeconds(), 3.f / 22050.f);
    EXPECT_EQ(Resources::Load("Audio/beep"), clip);  // cached

    // Cached: still done only on the next frame.
    auto cached = Resources::LoadAsync("Audio/beep");
    EXPECT_FALSE(cached->isDone());
    EXPECT_EQ(RunUntilDone(*cached), 1);
    EXPECT_EQ(cached->asset(), clip);
}

// A surround clip (5.1, as an audio tool exports it) would play wrong through the mono and stereo
// mixer: it is refused by name like a damaged one and loads as nothing.
TEST_F(ResourcesTest, ASurroundWavClipIsRefusedWithItsChannelCount) {
    std::ifstream in(
        fs::path(MORVANE_SOURCE_DIR) / "tests/assets/fixtures/surround-six-channels.wav",
        std::ios::binary);
    // The stream-buffer iterator copies the bytes unchanged, whereas a formatted read would skip
    // those that look like white space.
    Write("Audio/surround.wav", std::string(std::istreambuf_iterator<char>(in), {}));
    LogCapture log;
    EXPECT_EQ(Resources::Load("Audio/surround"), nullptr);
    EXPECT_EQ(
        log.Count(LogLevel::Error,
                  "audio clip 'Audio/surround.wav': 6 channels at 48000 Hz (mono or stereo at "
                  "1 to 384000 Hz is played)"),
        1);
}

TEST_F(ResourcesTest, AsyncLoadOfAMissingOrBrokenResourceIsDoneWithNothing) {
    // The signature is right, but only the four bytes "junk" follow, fewer than the eight of a
    // chunk header, so the decoder finds no format chunk.
    Write("Audio/broken.wav", "RIFF1234WAVEjunk");
    LogCapture log;
    auto missing = Resources::LoadAsync("Audio/none");
    auto broken = Resources::LoadAsync("Audio/broken");
    RunUntilDone(*missing);
    RunUntilDone(*broken);
    EXPECT_EQ(missing->asset(), nullptr);
    EXPECT_EQ(broken->asset(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no resource at 'Audio/none'"));
    EXPECT_EQ(log.Count(LogLevel::Error, "audio clip 'Audio/broken.wav': no format chunk"), 1);
}

TEST_F(ResourcesTest, UnloadDuringAnAsyncLoadKeepsTheResultOutOfTheCache) {
    Write("Notes.txt", "hello");
    auto request = Resources::LoadAsync("Notes");
    // The unload comes before any frame has run. The request still delivers its asset to the
    // holder, but storing it would bring back a name the caller has just unloaded.
    Resources::Unload("Notes");
    RunUntilDone(*request);
    ASSERT_TRUE(request->asset());
    EXPECT_FALSE(Resources::IsLoaded("Notes"));
}

// Writes the low bytes of `value`, lowest first: `Le(0x123456, 3)` gives 56 34 12 in hex. `bytes`
// must be at most 4, as a shift by 32 would be undefined.
std::string Le(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
    return out;
}

// A WAVE file with one format chunk (`extensible` wraps `format` in the extensible layout).
std::string Wav(std::uint16_t format, int bits, const std::string& data, bool extensible = false,
                std::uint16_t channels = 1) {
    std::string fmt = Le(extensible ? 0xFFFE : format, 2) + Le(channels, 2) + Le(8000, 4) +
                      Le(8000u * channels * static_cast<std::uint32_t>(bits) / 8, 4) +
                      Le(channels * static_cast<std::uint32_t>(bits) / 8, 2) +
                      Le(static_cast<std::uint32_t>(bits), 2);
    // The extension is 22 bytes: 2 for the valid bits, 4 for the channel mask, 2 for the real
    // format and 14 that fill up the rest of the format's identifier. The chunk grows from 16
    // bytes to 40.
    if (extensible)
        fmt += Le(22, 2) + Le(static_cast<std::uint32_t>(bits), 2) + Le(0, 4) + Le(format, 2) +
               std::string(14, '\x01');
    // With the plain format chunk the sample data starts at byte 44: 12 for the RIFF header, 8 +
    // 16 for the format chunk and 8 for the data chunk's header. The cuts in the tests below count
    // on this.
    const std::string body = "WAVE" + std::string("fmt ") +
                             Le(static_cast<std::uint32_t>(fmt.size()), 4) + fmt + "data" +
                             Le(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + Le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST(WavDecoding, ConvertsEverySupportedSampleFormatTo16Bits) {
    const float floats[] = {1.f, -0.5f, 2.f};
    std::string floatBytes(reinterpret_cast<const char*>(floats), sizeof floats);
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::int16_t> samples;
    };
    // 8-bit samples are unsigned around 0x80, so 0xFF becomes 127 * 256 and 0 becomes -32768.
    // Wider integers keep their top 16 bits, and a float beyond full scale, such as 2.0, is held
    // at 32767. The truncated file ends 3 bytes into its data, so the one whole sample is kept and
    // the half one dropped.
    const Case cases[] = {
        {"8-bit", Wav(1, 8, std::string("\x80\xFF\x00", 3)), {0, 127 * 256, -32768}},
        {"16-bit", Wav(1, 16, Le(0x1234, 2) + Le(0x8000, 2)), {0x1234, -32768}},
        {"24-bit", Wav(1, 24, Le(0x123456, 3) + Le(0xFFFFFF, 3)), {0x1234, -1}},
        {"32-bit", Wav(1, 32, Le(0x7FFF0000, 4)), {32767}},
        {"float", Wav(3, 32, floatBytes), {32767, -16384, 32767}},
        {"extensible", Wav(1, 16, Le(5, 2) + Le(6, 2), true, 2), {5, 6}},
        {"truncated data", Wav(1, 16, Le(7, 2) + Le(8, 2)).substr(0, 44 + 3), {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = DecodeWav("a.wav", c.file);
        EXPECT_EQ(clip->sampleRate(), 8000);
        EXPECT_EQ(clip->samples(), c.samples);
    }
}

TEST(WavDecoding, RefusesWhatItCannotPlay) {
    // The cut at 36 ends right after the format chunk (12 + 8 + 16), leaving no data chunk. The
    // clips with 3 and 8 channels hold exactly one whole frame, so it is the channel count that
    // gets them refused.
    const std::pair<std::string, const char*> cases[] = {
        {"RIFF", "audio clip 'a.wav': not a RIFF WAVE file"},
        {Wav(1, 12, "ab"), "audio clip 'a.wav': unsupported sample format 1 with 12 bits"},
        {Wav(2, 16, "ab"), "audio clip 'a.wav': unsupported sample format 2 with 16 bits"},
        {Wav(1, 16, "ab", false, 0),
         "audio clip 'a.wav': 0 channels at 8000 Hz (mono or stereo at 1 to 384000 Hz is played)"},
        {Wav(1, 16, std::string(6, 'a'), false, 3),
         "audio clip 'a.wav': 3 channels at 8000 Hz (mono or stereo at 1 to 384000 Hz is played)"},
        {Wav(1, 16, std::string(16, 'a'), false, 8),
         "audio clip 'a.wav': 8 channels at 8000 Hz (mono or stereo at 1 to 384000 Hz is played)"},
        {Wav(1, 16, "ab").substr(0, 36), "audio clip 'a.wav': no data chunk"},
        {"RIFF" + Le(4, 4) + "WAVE" + "fmt " + Le(4, 4) + "abcd",
         "audio clip 'a.wav': the format chunk is too short"},
    };
    for (const auto& [file, error] : cases) {
        SCOPED_TRACE(error);
        try {
            (void)DecodeWav("a.wav", file);
            ADD_FAILURE() << "accepted";
        } catch (const InvalidArgumentError& refused) {
            EXPECT_STREQ(refused.what(), error);
        }
    }
}

TEST_F(ResourcesTest, DecodesImagesToRgba) {
    const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    std::string png;
    ASSERT_TRUE(stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // Appending lets the writer hand over the file in more than one piece.
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &png, 2, 2, 3, rgb, 6));
    Write("Sprites/dot.png", png);
    auto image = Resources::Load<ImageAsset>("Sprites/dot");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 2);
    EXPECT_EQ(image->height(), 2);
    // PNG is lossless, so the colours come back exactly, with an alpha of 255 added to each of the
    // four pixels.
    EXPECT_EQ(image->pixels(), (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255,
                                                          255, 10, 20, 30, 255}));
    Write("Sprites/bad.png", "\x89PNG not really");
    LogCapture log;
    EXPECT_EQ(Resources::Load("Sprites/bad"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "image 'Sprites/bad.png': cannot decode"));
}

TEST_F(ResourcesTest, OtherModulesAddLoadersByExtension) {
    struct FontAsset final : Asset {
        explicit FontAsset(std::size_t n) : size(n) {}
        const char* assetKind() const noexcept override { return "FontAsset"; }
        std::size_t size;
    };
    // The loader is given the file's bytes and returns the finished asset. Registration is
    // process-wide, and nothing here takes it back after the test.
    ResourceLoaders::Register(".fnt",
                              {[](const std::string&, std::string bytes) -> std::shared_ptr<Asset> {
                                  return std::make_shared<FontAsset>(bytes.size());
                              }});
    EXPECT_EQ(ResourceLoaders::Extensions().back(), ".fnt");
    // An extension has to start with its dot.
    EXPECT_THROW(ResourceLoaders::Register("fnt", {[](const std::string&, std::string) {
                                               return std::shared_ptr<Asset>();
                                           }}),
                 InvalidArgumentError);
    Write("Fonts/Main.fnt", "12345");
    auto font = std::dynamic_pointer_cast<FontAsset>(Resources::Load("Fonts/Main"));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->size, 5u);
}

TEST(ResourcesRoot, DefaultsToTheSourceTreeUnlessTheEnvironmentSaysOtherwise) {
    Resources::SetRoot({});
    ::unsetenv("MORVANE_ASSETS");
    // `Root` looks at the environment when it is called: the change below takes effect without
    // another `SetRoot`. "Resources" is appended to the variable's value.
    EXPECT_EQ(Resources::Root(), fs::path(MORVANE_SOURCE_DIR) / "assets" / "Resources");
    ::setenv("MORVANE_ASSETS", "/opt/game/assets", 1);
    EXPECT_EQ(Resources::Root(), fs::path("/opt/game/assets/Resources"));
    ::unsetenv("MORVANE_ASSETS");
}

}  // namespace
