// The sound manager against the real mixer: what the memory mix holds is what would be heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

#include "engine/assets/ResourceDecoders.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "src/Kit/Sound/SoundManager.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace engine;
using Harlune::SoundManager;

// 60 frames make one second, so the frame counts below read as sixtieths: `Frames(15)` is 0.25 s.
constexpr float kFrame = 1.f / 60.f;
constexpr int kRate = 48000;  // the memory mix's rate: no resampling between clip and mix

// A stereo square wave of full amplitude `amplitude`: its RMS is the amplitude itself.
std::vector<std::int16_t> Square(float seconds, float amplitude = 0.5f, int period = 96) {
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    // Samples are interleaved left and right, two for each frame, so a quarter of a second is
    // 12000 frames and 24000 samples.
    std::vector<std::int16_t> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // The sign flips every half period: with 96, frames 0 to 47 are negative and 48 to 95
        // positive. `period` must be at least 2, since its half is the divisor.
        const auto value = static_cast<std::int16_t>(
            std::lround((i / static_cast<std::size_t>(period / 2)) % 2 ? amplitude * 32767
                                                                       : -amplitude * 32767));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return samples;
}

// Gives each test its own resource folder with generated clips of known length and level, and a
// world to play them in. A test creates its manager through `Make`, waits with `RunUntil` for
// loads, whose duration is unpredictable, and only then counts exact frames with `Frames`.
// Loudness is read from the last mix, and compared as a ratio to an earlier reading.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(_resources.path());
        // The lengths differ on purpose, from 0.25 s to 3 s: channel replacement and reserved
        // music depend on which clip ends first.
        WriteClip("tone", Square(2.f));
        WriteClip("long", Square(3.f));
        WriteClip("short", Square(0.25f));
        WriteClip("mid", Square(1.f));
        WriteClip("blip", Square(0.5f));
        for (const char* name : {"a", "b", "c"}) WriteClip(name, Square(0.5f));
        // A readable asset of the wrong type, for the failure cases; it is requested as "note",
        // without the extension.
        Write("Sounds/note.txt", "not a sound");
        std::ifstream damaged(std::string(MORVANE_SOURCE_DIR) +
                                  "/tests/assets/fixtures/damaged/setup-codebooks-garbled.ogg",
                              std::ios::binary);
        Write("Sounds/damaged.ogg", std::string(std::istreambuf_iterator<char>(damaged), {}));
    }
    void TearDown() override {
        // `Resources` is reached through static calls, so its cache and root outlive a test unless
        // they are reset here.
        Resources::UnloadAll();
        Resources::SetRoot({});
    }
    void Write(const std::string& file, const std::string& bytes) {
        const auto path = _resources.path() / file;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps WAV and Ogg bytes unchanged on platforms that translate line ends.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void WriteClip(const std::string& name, const std::vector<std::int16_t>& samples) {
        Write("Sounds/" + name + ".wav", EncodeWav(2, kRate, samples));
    }

    // A manager under "Sound" with the settings `configure` gives it before it is created.
    SoundManager& Make(const std::function<void(SoundManager&)>& configure = {}) {
        SceneObject& object = world.CreateObject("Sound");
        // The component is added while its object is inactive, so setup waits for
        // `SetActive(true)`. Settings such as `seChannelCount` decide how many channels are made,
        // so they would come too late if the object were active from the start.
        object.SetActive(false);
        auto& manager = object.AddComponent<SoundManager>();
        manager.assetRootPath = "Sounds";
        if (configure) configure(manager);
        object.SetActive(true);
        return manager;
    }
    static AudioSource& Source(const SoundManager& manager, const char* channel) {
        Transform* child = manager.transform().Find(channel);
        // An unknown channel becomes an exception carrying its name instead of a null dereference;
        // the setup test relies on this to check which channels exist.
        if (!child) throw KeyNotFoundError(channel);
        return *child->sceneObject().GetComponent<AudioSource>();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(kFrame);
    }
    // Frames until `done`; loads finish on a worker thread in real time, so frames are spaced out
    // a little while waiting (a bound, not a measurement).
    void RunUntil(const std::function<bool()>& done) {
        // `done` is checked again after the frame, so no sleep follows the frame that satisfies
        // it. The number of frames spent varies from run to run, so exact timing has to start
        // after this returns.
        for (int i = 0; i < 3000 && !done(); ++i) {
            world.RunFrame(kFrame);
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done());
    }
    float Rms() { return world.System<AudioSystem>().lastMixRms(); }
    // Relative level of two RMS readings: 0.05 against 0.5 gives -20. `reference` must be above
    // zero, and a silent `rms` gives minus infinity.
    static float Db(float rms, float reference) { return 20.f * std::log10(rms / reference); }
    // The clip's resource is cached and its samples are in memory.
    static bool Loaded(const std::string& name) { return Resources::IsLoaded("Sounds/" + name); }

    testing_support::TempDirectory _resources;
    World world;
};

TEST_F(SoundManagerTest, DecibelConversionsAreTheStatedFormulas) {
    // Amplitude ratios use a factor of 20, so ten times the amplitude is 20 dB and 0.0001 is
    // 10^(-80/20).
    EXPECT_FLOAT_EQ(SoundManager::ToDecibel(1), 0);
    EXPECT_FLOAT_EQ(SoundManager::ToDecibel(0.1f), -20);
    EXPECT_FLOAT_EQ(SoundManager::ToDecibel(10), 20);
    // Zero and negative input have no logarithm; the result is a huge negative but finite number,
    // not minus infinity or NaN.
    EXPECT_EQ(SoundManager::ToDecibel(0), -3.4028235e38f);
    EXPECT_EQ(SoundManager::ToDecibel(-1), -3.4028235e38f);
    EXPECT_FLOAT_EQ(SoundManager::FromDecibel(0), 1);
    EXPECT_FLOAT_EQ(SoundManager::FromDecibel(-20), 0.1f);
    EXPECT_FLOAT_EQ(SoundManager::FromDecibel(-80), 0.0001f);
}

TEST_F(SoundManagerTest, SetUpMakesNamedChannelsUnderTheManagerAndBecomesTheInstance) {
    SoundManager& first = Make([](SoundManager& m) { m.seChannelCount = 3; });
    for (const char* name :
         {"BgmChannel0", "BgmChannel1", "SeChannel0", "SeChannel1", "SeChannel2"}) {
        EXPECT_NO_THROW((void)Source(first, name)) << name;
    }
    // Two music channels and the three effect channels asked for; music always gets its pair here,
    // whatever `seChannelCount` says.
    EXPECT_EQ(first.transform().childCount(), 5);
    EXPECT_EQ(SoundManager::Instance(), &first);
    SoundManager& second = Make();
    EXPECT_EQ(SoundManager::Instance(), &second) << "the one created last";
    // The instance is `second` at this point, yet destroying `first` clears it; the survivor is
    // not put back.
    world.Destroy(first.sceneObject());
    EXPECT_EQ(SoundManager::Instance(), nullptr) << "destroying either clears it";
    second.Dispose();
    second.Dispose();  // twice is harmless
    EXPECT_EQ(second.transform().childCount(), 0) << "the channels' objects went with Dispose";
}

// Volumes are in decibels, and `expectedDb` is relative to the same clip measured at 0 dB, not an
// absolute level.
struct LevelCase {
    const char* name;
    float volume, masterVolume, seVolume, expectedDb;
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of its
// raw bytes.
void PrintTo(const LevelCase& row, std::ostream* out) {
    *out << row.name;
}

class SoundManagerLevelTest : public SoundManagerTest,
                              public ::testing::WithParamInterface<LevelCase> {};

TEST_P(SoundManagerLevelTest, AnEffectIsHeardAtTheLevelAsked) {
    const LevelCase& row = GetParam();
    SoundManager& manager = Make();
    // The reference: the same clip at 0 dB on the same channel.
    ASSERT_EQ(manager.PlaySe("tone"), 0);
    // The first request has to wait for its load, so the test waits for sound rather than counting
    // frames.
    RunUntil([&] { return Rms() > 0; });
    Frames(2);
    const float reference = Rms();
    // A square wave's RMS equals its amplitude, so the clip's 0.5 should pass through unchanged at
    // 0 dB.
    EXPECT_NEAR(reference, 0.5f, 0.02f);

    // Both group levels change before the second request, which then carries the row's own volume;
    // the clip is cached by now, so a few frames are enough.
    manager.SetMasterVolume(row.masterVolume);
    manager.SetSeVolume(row.seVolume);
    ASSERT_EQ(manager.PlaySe("tone", row.volume), 0) << "the same clip takes its own channel again";
    Frames(3);
    // Levels in decibels add up: in the last row -5, -10 and -5 make -20, an RMS of about 0.05
    // against 0.5.
    EXPECT_NEAR(Db(Rms(), reference), row.expectedDb, 0.3f);
}

// The row names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Levels, SoundManagerLevelTest,
                         ::testing::Values(LevelCase{"Full", 0, 0, 0, 0},
                                           LevelCase{"Minus6", -6, 0, 0, -6},
                                           LevelCase{"Minus20", -20, 0, 0, -20},
                                           LevelCase{"Minus40", -40, 0, 0, -40},
                                           LevelCase{"GroupLevelsAdd", -5, -10, -5, -20}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SoundManagerTest, MusicFadesOutToSilenceInItsTimeAndStops) {
    SoundManager& manager = Make();
    manager.PlayBgm("tone");
    EXPECT_EQ(manager.BgmName(), "tone") << "named from the call on";
    RunUntil([&] { return manager.BgmPlaying(); });
    Frames(2);
    const float reference = Rms();
    // Guards the decibel comparison below, which would mean nothing against a near-silent
    // reference.
    ASSERT_GT(reference, 0.4f);
    EXPECT_TRUE(manager.BgmLooping());

    manager.StopBgm(0.5f);  // -80 dB over 0.5 s: 160 dB/s
    Frames(15);             // 0.25 s
    // At 160 dB/s a frame moves the level by about 2.7 dB, so the 1.5 dB tolerance allows roughly
    // half a frame.
    EXPECT_NEAR(Db(Rms(), reference), -40, 1.5f);
    EXPECT_TRUE(manager.BgmPlaying());
    // 29 frames in total, where the 0.5 s fade takes 30.
    Frames(14);
    EXPECT_TRUE(manager.BgmPlaying()) << "one frame short of the fade's end";
    Frames(2);
    EXPECT_FALSE(manager.BgmPlaying());
    // One more frame, so that the mix being measured was made after the channel stopped.
    Frames(1);
    EXPECT_EQ(Rms(), 0.f);
}

TEST_F(SoundManagerTest, AFadeInRisesPastTheRequestLevelToFullScale) {
    SoundManager& manager = Make();
    // Loading "long" ahead lets the fade begin in the `PlayBgm` call, so the frame counts below
    // start from a known moment.
    manager.Preload("long", false);
    manager.PlaySe("tone");
    RunUntil([&] { return Rms() > 0 && !manager.IsClipLoading("long"); });
    Frames(2);
    const float reference = Rms();
    // The effect served only as the reference; left playing, it would drown the quiet start of the
    // music.
    manager.StopAllSe();

    // -10 dB over 2 s from -80 dB: 35 dB/s once it starts.
    manager.PlayBgm("long", -10, true, 0.5f, 2.f);
    ASSERT_TRUE(Source(manager, "BgmChannel0").isPlaying())
        << "the clip is cached, so it starts in the call";
    Frames(60);
    EXPECT_NEAR(Db(Rms(), reference), -80 + 35 * 1.0f, 1.f);
    // Two seconds in, the level is -80 + 35 * 2 = -10, the level requested, but the rise does not
    // stop there.
    Frames(60);
    EXPECT_NEAR(Db(Rms(), reference), -10, 1.f);
    Frames(20);  // 2.33 s: past 80/35 s, held at 0 dB
    // 80 / 35 is about 2.29 s, so after 140 frames the level has reached 0 dB and stays there. The
    // requested -10 sets the slope of the fade, not its ceiling.
    EXPECT_NEAR(Db(Rms(), reference), 0, 0.3f);
}

TEST_F(SoundManagerTest, TheNextTrackWaitsForTheFadeOutUnlessItOverlaps) {
    SoundManager& manager = Make();
    manager.Preload(std::vector<std::string>{"tone", "long"}, false);
    // With both clips cached, the waits seen below come from fades alone and not from loading.
    RunUntil([&] { return !manager.IsAnyClipLoading(std::vector<std::string>{"tone", "long"}); });
    AudioSource& channel0 = Source(manager, "BgmChannel0");
    AudioSource& channel1 = Source(manager, "BgmChannel1");

    manager.PlayBgm("tone");
    EXPECT_TRUE(channel0.isPlaying()) << "nothing to fade out: no delay";
    manager.PlayBgm("long");  // fade out 0.5 s, overlap 0
    // The name changes with the request, while the old track is still fading on channel 0.
    EXPECT_EQ(manager.BgmName(), "long");
    Frames(29);
    EXPECT_TRUE(channel0.isPlaying());
    EXPECT_FALSE(channel1.isPlaying()) << "waits out the 0.5 s fade";
    // Frame 32 in all, two beyond the 30 of the fade, which leaves room for the update that stops
    // one track and starts the other.
    Frames(3);
    EXPECT_FALSE(channel0.isPlaying());
    EXPECT_TRUE(channel1.isPlaying());

    // Overlap equal to the fade-out: a cross-fade, both heard from the call on.
    manager.PlayBgm("tone", 0, true, 0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(channel0.isPlaying());
    // Halfway through the 0.5 s cross-fade, where neither track may be silent yet.
    Frames(15);
    EXPECT_TRUE(channel0.isPlaying());
    EXPECT_TRUE(channel1.isPlaying());
    EXPECT_GT(channel0.volume(), 0.f);
    EXPECT_GT(channel1.volume(), 0.f);
    // 32 frames since the request, just past the end of the fade.
    Frames(17);
    EXPECT_FALSE(channel1.isPlaying()) << "the old track has faded out";
    EXPECT_TRUE(channel0.isPlaying());

    // The current track again does nothing; with ignoreSame off it restarts on the other channel.
    manager.PlayBgm("tone");
    EXPECT_FALSE(channel1.isPlaying());
    // The last argument turns `ignoreSame` off. The overlap is 0, so the restart first waits out
    // the 0.5 s fade of the running copy, which 33 frames cover.
    manager.PlayBgm("tone", 0, true, 0.5f, 0, 0, false);
    Frames(33);
    EXPECT_TRUE(channel1.isPlaying());
    EXPECT_FALSE(channel0.isPlaying());
}

TEST_F(SoundManagerTest, AReservedTrackStartsWhenTheCurrentOneEnds) {
    SoundManager& manager = Make();
    manager.Preload(std::vector<std::string>{"short", "tone"}, false);
    RunUntil([&] { return !manager.IsAnyClipLoading(std::vector<std::string>{"short", "tone"}); });
    AudioSource& first = Source(manager, "BgmChannel0");
    AudioSource& next = Source(manager, "BgmChannel1");

    // Looping is off because a looping track would not end and the reservation would stay waiting.
    manager.PlayBgm("short", 0, false);  // 0.25 s, once
    manager.ReserveBgm("tone");
    // A reservation already counts as the current name, before its track is heard.
    EXPECT_EQ(manager.BgmName(), "tone");
    int frames = 0;
    // The limit of 120 frames turns a reservation that is not released into a failed check instead
    // of an endless loop.
    while (!next.isPlaying() && frames < 120) {
        world.RunFrame(kFrame);
        ++frames;
    }
    EXPECT_FALSE(first.isPlaying());
    // Heard from about 0.25 s on: the end is noticed one update after it, and released at the next.
    EXPECT_GE(frames, 15);
    // 0.25 s is 15 frames; up to three more cover the start, the noticing of the end and the
    // release.
    EXPECT_LE(frames, 18);

    // With nothing playing, the first update releases it and the second starts it.
    manager.StopAll(true);
    // Clears the playing track first, so the reservation below meets an idle manager.
    Frames(2);
    ASSERT_FALSE(manager.BgmPlaying());
    manager.ReserveBgm("short");
    Frames(1);
    EXPECT_FALSE(manager.BgmPlaying());
    Frames(1);
    EXPECT_TRUE(manager.BgmPlaying());
}

TEST_F(SoundManagerTest, AnEffectTakesAFreeChannelThenTheSameClipsThenTheOneEndingFirst) {
    // Time for estimating when sounds end moves only through `Advance`, so the choice of channel
    // does not depend on how long the test takes to run.
    ManualWallClock clock;
    SoundManager& manager = Make();
    manager.Preload(std::vector<std::string>{"long", "short", "mid", "blip", "tone"}, false);
    RunUntil([&] {
        return !manager.IsAnyClipLoading(
            std::vector<std::string>{"long", "short", "mid", "blip", "tone"});
    });

    // Four effects fill the default channels 0 to 3, lowest free index first.
    EXPECT_EQ(manager.PlaySe("long"), 0);
    EXPECT_EQ(manager.PlaySe("mid"), 1);
    EXPECT_EQ(manager.PlaySe("short"), 2);
    EXPECT_EQ(manager.PlaySe("tone"), 3);
    // Every channel busy: "short" on 2 is cut and reused for itself (stopSame).
    EXPECT_EQ(manager.PlaySe("short"), 2);
    // A clip not playing anywhere goes to the channel whose sound should end first: 2 again.
    clock.Advance(std::chrono::milliseconds(100));
    // Counted from the requests, long, mid, short and tone should end at 3, 1, 0.25 and 2 s, so
    // channel 2 is the one given up.
    EXPECT_EQ(manager.PlaySe("blip"), 2) << "short, requested again, ends first (0.25 s)";
    // A free channel of lower index loses to a stopSame match.
    manager.StopSe(0);
    Frames(1);
    // Channel 0 is free here, yet "tone" goes back to channel 3, where it is already playing.
    EXPECT_EQ(manager.PlaySe("tone"), 3);

    // All looping: nothing can be replaced.
    manager.StopAllSe();
    // The two flags are loop and `stopSame`. With `stopSame` off, the same clip spreads over four
    // channels instead of reusing one.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(manager.PlaySe("tone", 0, true, false), i);
    // A looping sound has no end to compare, so no channel qualifies and the request is turned
    // down.
    EXPECT_EQ(manager.PlaySe("blip"), SoundManager::kNoChannel);
    manager.StopAllLoopSe();
    EXPECT_EQ(manager.PlaySe("blip"), 0);
}

TEST_F(SoundManagerTest, RequestsTooQuietToHearAndChannelIndicesOutOfRangeAreIgnored) {
    SoundManager& manager = Make();
    // One request below the silence level and one exactly on it: the limit itself is already
    // refused.
    EXPECT_EQ(manager.PlaySe("tone", -100), SoundManager::kNoChannel);
    EXPECT_EQ(manager.PlaySe("tone", -80), SoundManager::kNoChannel)
        << "at the silence level counts as silent";
    manager.PlayBgm("tone", -80);
    EXPECT_EQ(manager.BgmName(), "");
    EXPECT_FALSE(manager.IsClipLoading("tone")) << "nothing was even loaded";
    // -1 and 4 lie just outside channels 0 to 3. `kNoChannel` is included because a refused
    // `PlaySe` returns it, and callers may pass that result straight on. The loop passes if none
    // of the calls throws or crashes.
    for (const std::int32_t index : {-1, 4, 99, SoundManager::kNoChannel}) {
        manager.SetSeVolume(index, 0);
        manager.SetSePitch(index, 2);
        manager.StopSe(index);
    }
}

TEST_F(SoundManagerTest, MuteRefusesNewRequestsButNotWhatPlaysNorStopping) {
    SoundManager& manager = Make();
    manager.PlayBgm("tone");
    RunUntil([&] { return manager.BgmPlaying(); });
    Frames(2);
    const float playing = Rms();
    ASSERT_GT(playing, 0.4f);

    // Muting is a gate on new requests, not a volume: the mix keeps its level, and the refused
    // calls leave the current name alone.
    manager.SetMuted(true);
    EXPECT_TRUE(manager.muted);
    Frames(5);
    EXPECT_NEAR(Rms(), playing, 0.01f) << "what plays goes on";
    manager.PlayBgm("long");
    EXPECT_EQ(manager.BgmName(), "tone");
    EXPECT_EQ(manager.PlaySe("blip"), SoundManager::kNoChannel);
    manager.ReserveBgm("long");
    EXPECT_EQ(manager.BgmName(), "tone");

    // Fading out still works while muted; 0.25 s is 15 frames and 17 are run.
    manager.StopBgm(0.25f);
    Frames(17);
    EXPECT_FALSE(manager.BgmPlaying());
    manager.SetMuted(false);
    // "blip" is given channel 0 because the refused request above did not occupy one.
    EXPECT_EQ(manager.PlaySe("blip"), 0);
}

TEST_F(SoundManagerTest, TheCacheTrimsTheLeastRecentlyRequestedUnusedClips) {
    SoundManager& manager = Make([](SoundManager& m) {
        m.clipCacheSize = 2;
        m.autoUpdate = false;  // loads complete in the frames; the cache sees them at ManualUpdate
    });
    auto loadAll = [&](const std::vector<std::string>& names) {
        manager.Preload(names, false);
        // Checks the resource cache itself: with `autoUpdate` off, the manager does not take note
        // of finished loads until `ManualUpdate`.
        RunUntil([&] { return std::all_of(names.begin(), names.end(), Loaded); });
    };
    loadAll({"a", "b", "c"});
    // Three clips against a limit of two: "a" was requested first, so it is the one dropped.
    manager.ManualUpdate(kFrame);
    EXPECT_FALSE(Loaded("a"));
    EXPECT_TRUE(Loaded("b"));
    EXPECT_TRUE(Loaded("c"));

    // Asked for again before the update, "b" is no longer the least recent one: "c" goes.
    loadAll({"a"});
    manager.Preload("b", false);
    // The order of last request is now c, a, b, so trimming to two removes "c".
    manager.ManualUpdate(kFrame);
    EXPECT_TRUE(Loaded("a"));
    EXPECT_TRUE(Loaded("b"));
    EXPECT_FALSE(Loaded("c"));
}

TEST_F(SoundManagerTest, EvictionNeverUnloadsAClipInUse) {
    // A limit of one, which the two looping clips below exceed on purpose: clips in use stay even
    // when the cache is over its size.
    SoundManager& manager = Make([](SoundManager& m) { m.clipCacheSize = 1; });
    ASSERT_EQ(manager.PlaySe("tone", 0, true), 0);
    ASSERT_EQ(manager.PlaySe("long", 0, true), 1);
    RunUntil([&] { return Source(manager, "SeChannel1").isPlaying(); });
    manager.Preload("blip", false);
    RunUntil([&] { return !manager.IsClipLoading("blip"); });
    // "blip" is the most recent request and still goes first, because being in use counts before
    // recency.
    EXPECT_FALSE(Loaded("blip")) << "loaded, then trimmed at once: it is not in use";
    // An explicit unload has to respect playing clips just as the automatic trimming does.
    manager.UnloadUnused();
    Frames(3);
    EXPECT_TRUE(Loaded("tone"));
    EXPECT_TRUE(Loaded("long"));
    EXPECT_TRUE(Source(manager, "SeChannel0").isPlaying());
    EXPECT_GT(Rms(), 0.3f) << "both loops still heard";

    // Released by its channel, a clip goes at the next update, whichever was requested last.
    manager.StopSe(1);
    Frames(2);
    // "long" was requested after "tone", yet it is the one dropped, since only "tone" still has a
    // channel.
    EXPECT_FALSE(Loaded("long"));
    EXPECT_TRUE(Loaded("tone"));
    EXPECT_EQ(world.System<AudioSystem>().mixerClipCount(), 1u) << "its samples left the mixer too";
}

// `message` is the text looked for in the exception log, so it must match the wording of the
// report.
struct FailureCase {
    const char* name;
    const char* clip;
    const char* message;
};

void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class SoundManagerFailureTest : public SoundManagerTest,
                                public ::testing::WithParamInterface<FailureCase> {};

// A load that fails is remembered by its clip: later requests are answered from that record
// without loading or logging again. The test follows one failing clip through an effect request,
// the release of its channel, and repeated requests as effect and as music.
TEST_P(SoundManagerFailureTest, AFailedLoadIsReportedOnceAndNeverRetried) {
    const FailureCase& row = GetParam();
    SoundManager& manager = Make();
    LogCapture log;
    // The channel is handed out before the load has finished, so even a clip that will fail gets a
    // valid index.
    EXPECT_EQ(manager.PlaySe(row.clip), 0);
    EXPECT_TRUE(manager.IsClipLoading(row.clip));
    RunUntil([&] { return !manager.IsClipLoading(row.clip); });
    EXPECT_EQ(log.Count(LogLevel::Exception, row.message), 1);
    EXPECT_FALSE(Source(manager, "SeChannel0").isPlaying());
    // The channel is released in an update, so a frame has to pass before channel 0 can be taken
    // again.
    Frames(1);
    EXPECT_EQ(manager.PlaySe("blip"), 0) << "the channel the failed clip waited on is free again";

    // Asked for again: the failed record answers, untouched channel, no second report.
    EXPECT_EQ(manager.PlaySe(row.clip), 1);
    manager.PlayBgm(row.clip);
    Frames(10);
    EXPECT_FALSE(Source(manager, "SeChannel1").isPlaying());
    EXPECT_FALSE(manager.BgmPlaying());
    // `log` has been capturing since before the first request, so a count of 1 covers all three
    // requests for the clip.
    EXPECT_EQ(log.Count(LogLevel::Exception, row.message), 1);
}

// Three different ways to fail: no such file, a file of another asset type, and a sound that
// cannot be decoded. The first and the last are reported with the same wording.
INSTANTIATE_TEST_SUITE_P(
    Failures, SoundManagerFailureTest,
    ::testing::Values(FailureCase{"Missing", "nowhere", "can't load asset name=nowhere"},
                      FailureCase{"NotAClip", "note", "the asset is not AudioClip type=TextAsset"},
                      FailureCase{"DamagedOgg", "damaged", "can't load asset name=damaged"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
