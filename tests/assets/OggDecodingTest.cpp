// Ogg Vorbis clips through libvorbisfile: whole and streamed decoding of encoder-made files, and
// damaged files, each made from tone.ogg or long.ogg (page checksums fixed after the change so
// the damage reaches the Vorbis decoder, unless the checksum is the damage):
//   setup-codebooks-garbled   48 bytes of the setup header's codebooks set to 0xff
//   setup-codebook-count      the setup header's codebook count set to 256
//   setup-bad-checksum        one setup header bit flipped, checksum left stale
//   identification-no-channels, identification-blocksizes   the first header's fields broken
//   not-vorbis                the first packet's signature changed
//   cut-in-headers            cut at 1000 bytes, inside the setup header
//   chained-mono-stereo       tone.ogg followed by stereo.ogg
//   leak-second-link-headers  found by fuzz_audio_clip: libvorbisfile leaks on a second link's
//                             damaged headers
//   length-understated        the last page's granule position set to 100
//   long-length-understated   long.ogg's last granule position set to 161000 (20.125 s)
//   cut-in-audio              long.ogg cut in half
//   audio-garbled             every third byte of 300 in the audio page changed
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/assets/ResourceDecoders.h"
#include "engine/assets/Resources.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "tests/assets/AssetsFuzz.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(MORVANE_SOURCE_DIR) / "tests/assets/fixtures";

std::string Fixture(const fs::path& name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

std::int16_t Peak(const std::vector<std::int16_t>& samples) {
    std::int16_t peak = 0;
    for (const std::int16_t s : samples)
        peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(std::abs(s)));
    return peak;
}

TEST(OggDecoding, ShortClipsDecodeWhole) {
    struct Case {
        const char* file;
        int channels, rate;
        float seconds;
    };
    for (const Case& c : {Case{"tone.ogg", 1, 22050, 0.5f}, Case{"stereo.ogg", 2, 22050, 0.3f}}) {
        SCOPED_TRACE(c.file);
        const auto clip = DecodeOgg(c.file, Fixture(c.file));
        EXPECT_FALSE(clip->streamed());
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->sampleRate(), c.rate);
        EXPECT_NEAR(clip->lengthSeconds(), c.seconds, 0.001f);
        EXPECT_EQ(clip->samples().size(), clip->frames() * static_cast<std::size_t>(c.channels));
        EXPECT_GT(Peak(clip->samples()), 8000) << "a tone at half scale or more";
    }
    // The stereo tone is 440 Hz on the left and 660 Hz on the right: the channels differ.
    const auto stereo = DecodeOgg("stereo.ogg", Fixture("stereo.ogg"));
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 1 < stereo->samples().size(); i += 2) {
        differing += std::abs(stereo->samples()[i] - stereo->samples()[i + 1]) > 1000;
    }
    EXPECT_GT(differing, stereo->frames() / 4) << "frames are interleaved left, right";
}

TEST(OggDecoding, LongClipsStreamFromTheirBytesAndSeek) {
    const auto music = DecodeOgg("long.ogg", Fixture("long.ogg"));
    ASSERT_TRUE(music->streamed());
    EXPECT_TRUE(music->samples().empty());
    EXPECT_EQ(music->frames(), 21u * 8000u);
    auto stream = music->OpenStream();
    ASSERT_NE(stream, nullptr);
    std::vector<std::int16_t> block(4096);
    std::vector<std::int16_t> all;
    for (std::size_t got; (got = stream->Read(block)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    EXPECT_EQ(all.size(), music->frames()) << "the stream reads the whole clip";
    EXPECT_GT(Peak(all), 8000);

    stream->Seek(music->frames() / 2);
    ASSERT_EQ(stream->Read(block), block.size());
    EXPECT_TRUE(std::equal(block.begin(), block.end(),
                           all.begin() + static_cast<std::ptrdiff_t>(music->frames() / 2)))
        << "a seek lands on the same samples as reading through";
    EXPECT_NE(music->OpenStream(), nullptr) << "every source opens a stream of its own";

    // A long clip whose last page understates its length plays only that length.
    const auto understated = DecodeOgg("long.ogg", Fixture("damaged/long-length-understated.ogg"));
    ASSERT_TRUE(understated->streamed());
    EXPECT_EQ(understated->frames(), 161000u);
    stream = understated->OpenStream();
    std::size_t frames = 0;
    for (std::size_t got; (got = stream->Read(block)) > 0;) frames += got;
    EXPECT_EQ(frames, 161000u);
}

TEST(OggDecoding, DamagedClipsAreRefusedNamingTheFileAndTheDamage) {
    const std::pair<const char*, const char*> cases[] = {
        {"setup-codebooks-garbled.ogg", "damaged Vorbis headers"},
        {"setup-codebook-count.ogg", "damaged Vorbis headers"},
        {"setup-bad-checksum.ogg", "damaged Vorbis headers"},
        {"identification-no-channels.ogg", "damaged Vorbis headers"},
        {"identification-blocksizes.ogg", "damaged Vorbis headers"},
        {"not-vorbis.ogg", "not an Ogg Vorbis stream"},
        {"cut-in-headers.ogg", "not an Ogg Vorbis stream"},
        {"length-understated.ogg", "the stream holds more sound than its length says"},
        {"chained-mono-stereo.ogg", "more than one logical stream (chained or multiplexed)"},
        {"leak-second-link-headers.ogg", "more than one logical stream (chained or multiplexed)"},
    };
    for (const auto& [file, damage] : cases) {
        try {
            (void)DecodeOgg(file, Fixture(fs::path("damaged") / file));
            ADD_FAILURE() << file << " decoded";
        } catch (const InvalidArgumentError& error) {
            EXPECT_EQ(std::string(error.what()), Str("audio clip '", file, "': ", damage));
        }
    }
    for (const std::string& empty : {std::string(), std::string("OggS"), std::string(64, '\0')}) {
        EXPECT_THROW((void)DecodeOgg("empty.ogg", empty), InvalidArgumentError);
    }
}

TEST(OggDecoding, DamagedAudioPagesPlayWhatTheyHold) {
    struct Case {
        const char* file;
        std::size_t minFrames, maxFrames;
    };
    const Case cases[] = {
        {"cut-in-audio.ogg", 7 * 8000, 11 * 8000},  // the pages before the cut
        {"audio-garbled.ogg", 5000, 11025},         // the packets that still decode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto clip = DecodeOgg(c.file, Fixture(fs::path("damaged") / c.file));
        EXPECT_FALSE(clip->streamed());
        EXPECT_GE(clip->frames(), c.minFrames);
        EXPECT_LE(clip->frames(), c.maxFrames);
    }
}

// What the libFuzzer target checks, over every cut through the short clip's headers and many
// beyond, and changed bytes likewise; the long clip, played through at each, more sparsely.
TEST(OggDecoding, CutsAndChangedBytesOfValidClipsKeepTheRules) {
    struct Case {
        const char* file;
        std::size_t everyByteUpTo, cutStep, changeStep;
    };
    for (const Case& c : {Case{"tone.ogg", 600, 61, 37}, Case{"long.ogg", 0, 997, 499}}) {
        const std::string valid = Fixture(c.file);
        for (std::size_t length = 0; length < valid.size();
             length += length < c.everyByteUpTo ? 1 : c.cutStep) {
            ASSERT_EQ(assets_test::FuzzAudioClip(std::string_view(valid).substr(0, length)), "")
                << c.file << " cut at " << length;
        }
        for (std::size_t at = 0; at < valid.size(); at += at < c.everyByteUpTo ? 1 : c.changeStep) {
            for (const char value : {'\0', '\xff', '\x55'}) {
                std::string changed = valid;
                changed[at] = value;
                ASSERT_EQ(assets_test::FuzzAudioClip(changed), "") << c.file << " byte " << at;
            }
        }
    }
}

// A damaged clip among good ones is logged by name and loads as nothing; the others load.
TEST(OggDecoding, ADamagedClipInTheResourcesIsSkippedWithItsName) {
    testing_support::TempDirectory dir;
    fs::create_directories(dir.path() / "Sounds");
    fs::copy_file(kFixtures / "tone.ogg", dir.path() / "Sounds/tone.ogg");
    fs::copy_file(kFixtures / "damaged/setup-codebooks-garbled.ogg",
                  dir.path() / "Sounds/broken.ogg");
    Resources::SetRoot(dir.path());
    World world;
    LogCapture log;
    const auto broken = Resources::LoadAsync("Sounds/broken");
    const auto tone = Resources::LoadAsync("Sounds/tone");
    // The worker thread runs in real time: frames are spaced out a little (a bound, not a
    // measurement).
    for (int frame = 0; frame < 5000 && !(broken->isDone() && tone->isDone()); ++frame) {
        world.RunFrame(1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(broken->isDone() && tone->isDone());
    EXPECT_EQ(broken->asset(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "audio clip 'Sounds/broken.ogg': damaged Vorbis headers"),
              1);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    const auto clip = std::dynamic_pointer_cast<AudioClipData>(tone->asset());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->frames(), 11025u);
    Resources::UnloadAll();
    Resources::SetRoot({});
}

}  // namespace
