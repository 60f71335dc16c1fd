// Audio sources described in data files, with their clip loaded from a resource path.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/DataFile.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "tests/support/TempDirectory.h"

namespace engine {
namespace {

// A mono 16-bit WAV file of a square wave at half of full scale.
void WriteWav(const std::filesystem::path& file, int rate, float seconds) {
    // The cast drops a partial frame: 11025 Hz for 0.5 s is 5512.5, so 5512 frames are written,
    // about 0.49995 s. Length checks therefore need a tolerance.
    const auto frames = static_cast<std::uint32_t>(static_cast<float>(rate) * seconds);
    std::vector<std::int16_t> samples(frames);
    // The sign flips every 10 samples, starting negative, so one full wave takes 20 samples, about
    // 551 Hz at a rate of 11025.
    for (std::uint32_t i = 0; i < frames; ++i) samples[i] = (i / 10) % 2 ? 16384 : -16384;
    const std::uint32_t dataBytes = frames * 2;
    std::string bytes = "RIFF";
    // Copies the integer's bytes in the host's order. WAV fields are little-endian, so the header
    // is right only on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data chunk's header make 36, plus the samples.
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);  // integer PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame and bits per sample; all three follow from one 16-bit
    // channel and must change together with the sample format.
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(dataBytes);
    bytes.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
    // An ofstream does not create missing directories, and the clip may sit in a subdirectory such
    // as Sounds.
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the whole file is on disk when
    // the function returns.
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(AudioDataTest, ATemplatesSourcePlaysTheClipAtItsResourcePath) {
    testing_support::TempDirectory resources;
    WriteWav(resources.path() / "Sounds" / "beep.wav", 11025, 0.5f);
    Resources::SetRoot(resources.path());
    // Comes before the template is read, so that the type name AudioSource in the data can be
    // found.
    RegisterAudioTypes();
    World world;
    SceneObject& original = DataFile::ReadTemplate(world, R"({"name": "Speaker", "components": [
        {"type": "AudioSource", "fields": {"_clip": "Sounds/beep", "_loop": true, "_volume": 0.5}}]})",
                                                   "Speaker.json");
    auto& source = *world.Instantiate(original).GetComponent<AudioSource>();
    ASSERT_NE(source.clip(), nullptr);
    EXPECT_EQ(source.clip()->path(), "Sounds/beep");
    EXPECT_NEAR(source.clip()->lengthSeconds(), 0.5f, 1e-3f);
    EXPECT_TRUE(source.loop());
    EXPECT_EQ(source.volume(), 0.5f);

    source.Play();
    // 45 frames at 1/60 s make 0.75 s, one and a half times the clip. Only a looping source is
    // still playing then, and its time has wrapped to about 0.25 s.
    for (int i = 0; i < 45; ++i) world.RunFrame(1.f / 60);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.25f, 0.01f);
    EXPECT_GT(world.System<AudioSystem>().lastMixRms(), 0.05f);

    // The clip is written back as its resource path, not as sample data.
    EXPECT_NE(DataFile::WriteTemplate(original).find("\"_clip\": \"Sounds/beep\""),
              std::string::npos);
    // The cache and root are static state that outlives this test, so both are put back for the
    // next one.
    Resources::UnloadAll();
    Resources::SetRoot({});
}

TEST(AudioDataTest, UnloadingAPlayedClipFreesItsSamplesAndTheMixersCopy) {
    testing_support::TempDirectory resources;
    WriteWav(resources.path() / "beep.wav", 11025, 0.5f);
    Resources::SetRoot(resources.path());
    World world;
    auto clip = Resources::Load<AudioClip>("beep");
    ASSERT_NE(clip, nullptr);
    auto& source = world.CreateObject("Speaker").AddComponent<AudioSource>();
    source.SetClip(clip);
    source.Play();
    // The mixer's count is read only after a frame has run with the source playing.
    world.RunFrame(1.f / 60);
    AudioSystem& audio = world.System<AudioSystem>();
    EXPECT_EQ(audio.mixerClipCount(), 1u);

    // Unloaded while a source still holds it (stopped, as the clip cache does first).
    source.Stop();
    Resources::UnloadAsset(clip);
    EXPECT_FALSE(clip->loaded());
    EXPECT_TRUE(clip->samples().empty());
    // An emptied vector can keep its buffer; zero capacity shows the memory itself was given up.
    EXPECT_EQ(clip->samples().capacity(), 0u);
    EXPECT_NEAR(clip->lengthSeconds(), 0.5f, 1e-3f) << "the length stays readable";
    EXPECT_FALSE(Resources::IsLoaded("beep"));
    world.RunFrame(1.f / 60);
    EXPECT_EQ(audio.mixerClipCount(), 0u) << "the mixer's copy goes with it";

    LogCapture log;
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "audio: clip 'beep' was unloaded; it no longer plays"));
    // Loading the path again reads the file afresh.
    auto again = Resources::Load<AudioClip>("beep");
    ASSERT_NE(again, nullptr);
    // The old clip is still held here, so its address cannot have been reused, and a different
    // pointer means a new object.
    EXPECT_NE(again, clip);
    EXPECT_FALSE(again->samples().empty());
    Resources::UnloadAll();
    Resources::SetRoot({});
}

TEST(AudioDataTest, BadSettingsAreReportedAndReplaced) {
    RegisterAudioTypes();
    World world;
    // Capturing starts before the read, so a message is caught whether reading or instantiating
    // raises it.
    LogCapture log;
    SceneObject& original = DataFile::ReadTemplate(world, R"({"name": "Speaker", "components": [
        {"type": "AudioSource", "fields": {"_pitch": -2, "_volume": 3}}]})",
                                                   "Speaker.json");
    auto& source = *world.Instantiate(original).GetComponent<AudioSource>();
    EXPECT_EQ(source.pitch(), 1.f);
    EXPECT_EQ(source.volume(), 1.f);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error,
                     "AudioSource on 'Speaker': _pitch -2 is not a finite value above 0; using 1"));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "AudioSource on 'Speaker': _volume 3 is outside [0, 1]; using 1"));
}

}  // namespace
}  // namespace engine
