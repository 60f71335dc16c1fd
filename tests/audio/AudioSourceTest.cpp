/*
 * Steps a World one frame at a time and checks where sources stand, whether they still play and
 * how loud the resulting mix is. Sources are fed generated sine tones, so loudness and length are
 * known in advance. Playback moves with the time given to RunFrame, so durations are checked as
 * frame counts: seconds times 60, with a small tolerance. Both fixtures inherit the same helper
 * struct, and each test gets a fresh world from it. The parameterized suite repeats the timing
 * checks on the memory mix and the unheard output, which must agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/assets/ResourceDecoders.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"

namespace engine {
namespace {

// Every expected frame count below comes from this step: a clip of 0.5 s lasts 30 frames, one of
// 0.25 s lasts 15.
constexpr float kFrame = 1.f / 60.f;

// A sine tone of `seconds` at `amplitude` (of full scale).
std::shared_ptr<AudioClip> Tone(float seconds, int channels = 1, float amplitude = 0.5f,
                                int rate = 8000) {
    // A frame here is one sample per channel, so stereo of 0.5 s at 8000 Hz has 4000 frames but
    // 8000 samples.
    const auto frames = static_cast<std::size_t>(seconds * static_cast<float>(rate));
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        // At 440 Hz a mix of 1/60 s covers about seven cycles, so its RMS stays close to amplitude
        // / sqrt 2 wherever in the tone it falls.
        const double phase = 2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate;
        const auto value =
            static_cast<std::int16_t>(std::lround(amplitude * 32767 * std::sin(phase)));
        // Channels are interleaved and carry the same value, so a stereo tone is equally loud on
        // both sides.
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
    }
    return std::make_shared<AudioClip>(channels, rate, std::move(samples));
}

// A world with speakers in it.
struct Speakers {
    AudioSource& MakeSource(std::shared_ptr<AudioClip> clip) {
        // The world owns the component, so the returned reference holds until its object is
        // destroyed. The name matters too: the missing-clip warning is expected to quote
        // 'Speaker'.
        AudioSource& source = world.CreateObject("Speaker").AddComponent<AudioSource>();
        source.SetClip(std::move(clip));
        return source;
    }
    AudioSystem& audio() { return world.System<AudioSystem>(); }
    // Frames run until the source stops, at most `limit`.
    int FramesUntilStopped(const AudioSource& source, int limit = 600) {
        int frames = 0;
        // The test comes before the frame, so a source that has already stopped gives 0. The limit
        // of 600 frames, 10 s, keeps a source that never ends from hanging the test; the count
        // then misses its expected value.
        while (source.isPlaying() && frames < limit) {
            world.RunFrame(kFrame);
            ++frames;
        }
        return frames;
    }

    World world;
};

class AudioSourceTest : public ::testing::Test, protected Speakers {};

TEST_F(AudioSourceTest, HeadlessWorldsMixIntoMemory) {
    ASSERT_TRUE(audio().available());
    EXPECT_EQ(audio().output(), AudioOutput::Memory);
    // The mix is produced by running a frame. At 48000 Hz, for example, it would hold 800 stereo
    // pairs, 1600 values; the tolerance of 2 allows for one pair of rounding.
    world.RunFrame(kFrame);
    // One frame of stereo at the mixer's rate, silent with nothing playing.
    EXPECT_NEAR(static_cast<double>(audio().lastMix().size()), 2.0 * audio().sampleRate() / 60, 2);
    EXPECT_EQ(audio().lastMixRms(), 0.f);
}

TEST_F(AudioSourceTest, OneShotPlaysToItsEndWhileItsPositionMoves) {
    AudioSource& source = MakeSource(Tone(0.5f));
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    // Play marks the source as playing but does not move it; the position advances with the next
    // frame.
    EXPECT_EQ(source.time(), 0.f);

    world.RunFrame(kFrame);
    EXPECT_NEAR(source.time(), kFrame, 0.002f);
    EXPECT_GT(audio().lastMixRms(), 0.1f);
    float last = source.time();
    for (int i = 0; i < 10; ++i) {
        world.RunFrame(kFrame);
        EXPECT_GT(source.time(), last);
        last = source.time();
        EXPECT_GT(audio().lastMixRms(), 0.1f);
    }

    // Eleven frames have run by now, one alone and ten in the loop, and the whole clip takes 0.5 *
    // 60 = 30. The tolerance covers an end that falls on a frame boundary.
    const int frames = 11 + FramesUntilStopped(source);
    EXPECT_NEAR(frames, 30, 1);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.f);
    // The last mix may still hold the tail of the clip, so silence is checked one frame later.
    world.RunFrame(kFrame);
    EXPECT_EQ(audio().lastMixRms(), 0.f);
}

TEST_F(AudioSourceTest, LoopKeepsPlayingAndWrapsItsPosition) {
    AudioSource& source = MakeSource(Tone(0.25f));
    source.SetLoop(true);
    source.Play();
    for (int i = 0; i < 60; ++i) world.RunFrame(kFrame);
    EXPECT_TRUE(source.isPlaying());
    // The position may land just before the wrap or just after it, near 0.25 or near 0. The next
    // check adds half a clip before taking the remainder, so that both cases come out near 0.125.
    EXPECT_LT(source.time(), 0.25f);
    // One second is four passes exactly: back at the start.
    EXPECT_NEAR(std::fmod(source.time() + 0.125f, 0.25f), 0.125f, 0.01f);
    EXPECT_GT(audio().lastMixRms(), 0.1f);

    source.SetLoop(false);
    // With looping off the current pass is played out and no new one begins: at most 0.25 s, 15
    // frames, plus one for rounding.
    EXPECT_LE(FramesUntilStopped(source), 16);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndUnPauseGoesOn) {
    AudioSource& source = MakeSource(Tone(1.f));
    source.Play();
    for (int i = 0; i < 12; ++i) world.RunFrame(kFrame);
    source.Pause();
    // 12 frames are 0.2 s. The value is kept so that the paused frames can be checked for exact
    // equality, without drift.
    const float held = source.time();
    EXPECT_NEAR(held, 0.2f, 0.01f);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(source.isPaused());
    for (int i = 0; i < 30; ++i) world.RunFrame(kFrame);
    EXPECT_EQ(source.time(), held);
    EXPECT_EQ(audio().lastMixRms(), 0.f);

    source.UnPause();
    EXPECT_TRUE(source.isPlaying());
    world.RunFrame(kFrame);
    EXPECT_NEAR(source.time(), held + kFrame, 0.002f);
    // The rest of the clip: 0.8 s minus the frame just run.
    EXPECT_NEAR(FramesUntilStopped(source), 47, 1);
}

TEST_F(AudioSourceTest, PlayRestartsAPausedOrPlayingSource) {
    AudioSource& source = MakeSource(Tone(1.f));
    source.Play();
    for (int i = 0; i < 12; ++i) world.RunFrame(kFrame);
    source.Pause();
    // Unlike UnPause, Play on a paused source goes back to the start and drops the held 0.2 s.
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.f);
}

TEST_F(AudioSourceTest, PitchTwoEndsInHalfTheTime) {
    AudioSource& normal = MakeSource(Tone(0.5f));
    AudioSource& fast = MakeSource(Tone(0.5f));
    fast.SetPitch(2);
    normal.Play();
    fast.Play();
    int fastFrames = 0;
    // Both sources live in one world, so this loop advances the normal one as well. At pitch 2 the
    // fast one needs 0.5 / 2 = 0.25 s, 15 frames, which leaves the normal one halfway through.
    while (fast.isPlaying() && fastFrames < 600) {
        world.RunFrame(kFrame);
        ++fastFrames;
    }
    EXPECT_NEAR(fastFrames, 15, 1);
    EXPECT_TRUE(normal.isPlaying());
    EXPECT_NEAR(normal.time(), 0.25f, 0.02f);
    // The frames already run count for the normal source too: 15 here and about 15 more make up
    // its 30.
    EXPECT_NEAR(fastFrames + FramesUntilStopped(normal), 30, 1);
}

TEST_F(AudioSourceTest, VolumeScalesWhatIsHeard) {
    AudioSource& source = MakeSource(Tone(1.f));
    source.SetLoop(true);
    source.Play();
    world.RunFrame(kFrame);
    world.RunFrame(kFrame);
    // This level is the reference: the RMS is proportional to the gain, so a volume of 0.25 must
    // give a quarter of it.
    const float full = audio().lastMixRms();
    // The mixer ramps a change of gain over the next mix; the one after has the new level.
    source.SetVolume(0.25f);
    world.RunFrame(kFrame);
    world.RunFrame(kFrame);
    EXPECT_NEAR(audio().lastMixRms() / full, 0.25f, 0.03f);
    // Out-of-range volumes are clamped to 0..1 and not refused: 7 becomes 1 and -1 becomes 0. NaN
    // is treated differently and throws, as BadArgumentsNameTheProblem checks.
    source.SetVolume(7);
    EXPECT_EQ(source.volume(), 1.f);
    source.SetVolume(-1);
    EXPECT_EQ(source.volume(), 0.f);
    world.RunFrame(kFrame);
    world.RunFrame(kFrame);
    EXPECT_EQ(audio().lastMixRms(), 0.f);
}

TEST_F(AudioSourceTest, SetTimeMovesThePosition) {
    AudioSource& source = MakeSource(Tone(1.f));
    source.Play();
    // From 0.75 s there are 0.25 s left, 15 frames. One is run for the position check, so 14
    // remain.
    source.SetTime(0.75f);
    world.RunFrame(kFrame);
    EXPECT_NEAR(source.time(), 0.75f + kFrame, 0.002f);
    EXPECT_NEAR(FramesUntilStopped(source), 14, 1);
}

TEST_F(AudioSourceTest, BadArgumentsNameTheProblem) {
    AudioSource& source = MakeSource(Tone(0.5f));
    // A position must lie in [0, length): the clip's own length of 0.5 s is already out of range.
    EXPECT_THROW(source.SetTime(0.5f), InvalidArgumentError);
    EXPECT_THROW(source.SetTime(-0.1f), InvalidArgumentError);
    EXPECT_THROW(source.SetPitch(0), InvalidArgumentError);
    EXPECT_THROW(source.SetPitch(std::nanf("")), InvalidArgumentError);
    EXPECT_THROW(source.SetVolume(std::nanf("")), InvalidArgumentError);
    // The refused calls must leave the old value in place, here the default pitch.
    EXPECT_EQ(source.pitch(), 1.f);
    source.SetClip(nullptr);
    // Without a clip the source's state is at fault and not the argument, so even 0 is refused,
    // and with a different error type.
    EXPECT_THROW(source.SetTime(0), InvalidOperationError);

    // The capture has to exist before the call whose message it checks. Play without a clip warns
    // and does nothing; it does not throw.
    LogCapture log;
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "AudioSource.Play on 'Speaker': no clip"));
}

TEST_F(AudioSourceTest, DisablingStopsAndADisabledSourceDoesNotPlay) {
    AudioSource& source = MakeSource(Tone(1.f));
    source.Play();
    world.RunFrame(kFrame);
    // Disabling stops playback at once, with no frame needed in between.
    source.SetEnabled(false);
    EXPECT_FALSE(source.isPlaying());
    LogCapture log;
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "disabled"));
}

TEST_F(AudioSourceTest, StereoPlaysAndUnsupportedLayoutsAreRefused) {
    AudioSource& stereo = MakeSource(Tone(0.5f, 2));
    stereo.Play();
    world.RunFrame(kFrame);
    world.RunFrame(kFrame);
    EXPECT_TRUE(stereo.isPlaying());
    // Stereo goes straight to the two outputs: a sine of amplitude 0.5 has an RMS of 0.5 / sqrt 2.
    EXPECT_NEAR(audio().lastMixRms(), 0.5f / std::sqrt(2.f), 0.02f);

    LogCapture log;
    // A clip with six channels can be created and assigned; it is Play that refuses it, with a
    // logged error and no exception.
    AudioSource& surround = MakeSource(Tone(0.5f, 6));
    surround.Play();
    EXPECT_FALSE(surround.isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "6 channels"));
}

TEST_F(AudioSourceTest, ClipsAreSharedBetweenSourcesAndOutliveNone) {
    auto clip = Tone(0.5f);
    AudioSource& a = MakeSource(clip);
    AudioSource& b = MakeSource(clip);
    a.Play();
    b.Play();
    // Asking twice for the same clip must give the same buffer, which is what lets both sources
    // share it.
    EXPECT_EQ(audio().BufferFor(clip), audio().BufferFor(clip));
    // Destroying one user of the shared clip must not take the buffer away from the other, which
    // is still playing from it.
    world.Destroy(a.sceneObject());
    world.RunFrame(kFrame);
    EXPECT_TRUE(b.isPlaying());
}

TEST_F(AudioSourceTest, SpatialSourcesFadeWithDistanceFromTheListener) {
    SceneObject& ears = world.CreateObject("Camera");
    ears.AddComponent<AudioListener>();
    AudioSource& near = MakeSource(Tone(1.f));
    near.SetLoop(true);
    near.SetSpatial(true);
    near.transform().SetPosition({0, 0, 1});
    near.Play();
    world.RunFrame(kFrame);
    const float nearRms = audio().lastMixRms();
    // The distance grows from 1 to 8. Two frames follow each move because the first mix still
    // ramps to the new gain.
    near.transform().SetPosition({0, 0, 8});
    world.RunFrame(kFrame);
    world.RunFrame(kFrame);
    EXPECT_LT(audio().lastMixRms(), nearRms * 0.5f);
    // Moving the listener to 7 brings the distance back to 1, so the first level must return: it
    // is the distance between the two that counts, not the source's own position.
    ears.transform().SetPosition({0, 0, 7});
    world.RunFrame(kFrame);
    world.RunFrame(kFrame);
    EXPECT_NEAR(audio().lastMixRms(), nearRms, nearRms * 0.1f);
}

TEST_F(AudioSourceTest, WithoutAListenerTheMainCameraHears) {
    AudioSource& source = MakeSource(Tone(1.f));
    source.SetLoop(true);
    source.SetSpatial(true);
    source.transform().SetPosition({0, 0, 1});
    source.Play();
    world.RunFrame(kFrame);
    world.RunFrame(kFrame);
    // With neither a listener nor a camera the sound is heard as from the origin, at distance 1.
    // The camera added next at z = 9 is 8 away, hence the much lower level.
    const float atOrigin = audio().lastMixRms();
    SceneObject& camera = world.CreateObject("Main Camera");
    camera.AddComponent<Camera>();
    camera.transform().SetPosition({0, 0, 9});
    world.RunFrame(kFrame);
    world.RunFrame(kFrame);
    EXPECT_LT(audio().lastMixRms(), atOrigin * 0.5f);
    // An explicit listener wins over the camera.
    world.CreateObject("Ears").AddComponent<AudioListener>();
    world.RunFrame(kFrame);
    world.RunFrame(kFrame);
    EXPECT_NEAR(audio().lastMixRms(), atOrigin, atOrigin * 0.05f);
}

// A clip long enough to be streamed (a tone of `seconds` at 8 kHz).
std::shared_ptr<AudioClip> LongTone(float seconds) {
    // Binding the returned pointer to a const reference keeps the clip alive to the end of the
    // function, so its samples can still be read below.
    const auto& whole = Tone(seconds);
    return StreamedOrWhole(1, 8000, whole->samples());
}

TEST_F(AudioSourceTest, ALongClipStreamsThroughItsWholeLengthAndLoopsAcrossItsEnd) {
    auto clip = LongTone(25.f);
    // The rest of the test means nothing for a clip held whole, so this one is an ASSERT. 25 s at
    // 8 kHz is 200000 samples.
    ASSERT_TRUE(clip->streamed());
    EXPECT_TRUE(clip->samples().empty()) << "nothing held whole";
    EXPECT_NEAR(clip->lengthSeconds(), 25.f, 1e-3f);
    AudioSource& source = MakeSource(clip);
    source.Play();
    EXPECT_EQ(audio().mixerClipCount(), 0u) << "never handed to the mixer whole";
    // Past the few buffers queued at the start (2 s at this rate): refilled as it plays.
    for (int i = 0; i < 180; ++i) world.RunFrame(kFrame);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 3.f, 0.01f);
    EXPECT_GT(audio().lastMixRms(), 0.1f);

    source.SetLoop(true);
    // Seeking on a playing stream must go on from the new place, not from what was queued: 24.75 +
    // 0.5 = 25.25 s, which wraps to 0.25.
    source.SetTime(24.75f);
    for (int i = 0; i < 30; ++i) world.RunFrame(kFrame);  // 0.5 s: across the end
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.25f, 0.01f) << "the position wraps with the loop";
    EXPECT_GT(audio().lastMixRms(), 0.1f);

    source.SetLoop(false);
    // 0.5 s is left, about 30 frames, so the limit of 40 leaves some slack but would catch another
    // pass.
    source.SetTime(24.5f);
    EXPECT_LT(FramesUntilStopped(source), 40) << "a one-shot ends at its end";
    EXPECT_EQ(source.time(), 0.f);
    world.RunFrame(kFrame);
    EXPECT_EQ(audio().lastMixRms(), 0.f);

    // Played again, from the start.
    source.Play();
    world.RunFrame(kFrame);
    EXPECT_NEAR(source.time(), kFrame, 0.002f);
}

TEST_F(AudioSourceTest, AStreamThatRanDryGoesOnWhereItStopped) {
    AudioSource& source = MakeSource(LongTone(25.f));
    source.Play();
    // Longer frames than the queue holds (2 s): the stream runs out between mixes.
    world.time().maximumDeltaTime = 3.f;
    // Each step of 2.5 s stays below the cap of 3 s set above and still outlasts the 2 s queued.
    for (int i = 0; i < 3; ++i) {
        world.RunFrame(2.5f);
        EXPECT_TRUE(source.isPlaying()) << "frame " << i;
    }
    // Gapless play would reach 7.5 s, and playing just the queued 2 s per frame about 6 s.
    // Starting over after each gap would stay below the lower bound.
    EXPECT_GT(source.time(), 4.f);
    EXPECT_LT(source.time(), 7.6f);
}

// Nobody hears an unheard mix, but its sources play, stream, loop and end on the same clock as
// those of the memory mix.
class AudioOutputClockTest : public ::testing::TestWithParam<AudioOutput>, protected Speakers {
protected:
    // The base class has already built the world here, so the output is chosen before a test first
    // asks for the audio system.
    AudioOutputClockTest() { (void)AudioSystem::OpenFor(world, GetParam()); }
};

TEST_P(AudioOutputClockTest, OneShotsEndOnTimeAtAnyPitch) {
    ASSERT_EQ(audio().output(), GetParam());
    AudioSource& normal = MakeSource(Tone(0.5f));
    // Stereo at 44100 Hz checks that positions are seconds of the clip, whatever its rate: 0.1 s
    // at pitch 2 moves it by 0.2 s.
    AudioSource& fast = MakeSource(Tone(0.5f, 2, 0.5f, 44100));
    fast.SetPitch(2);
    normal.Play();
    fast.Play();
    for (int i = 0; i < 6; ++i) world.RunFrame(kFrame);
    EXPECT_NEAR(normal.time(), 0.1f, 0.002f);
    EXPECT_NEAR(fast.time(), 0.2f, 0.002f);
    EXPECT_NEAR(6 + FramesUntilStopped(fast), 15, 1);
    EXPECT_NEAR(15 + FramesUntilStopped(normal), 30, 1);
    EXPECT_EQ(normal.time(), 0.f);
}

TEST_P(AudioOutputClockTest, AStreamedLoopPlaysAcrossItsEndAndAOneShotStreamEnds) {
    AudioSource& source = MakeSource(LongTone(25.f));
    source.SetLoop(true);
    source.Play();
    for (int i = 0; i < 180; ++i) world.RunFrame(kFrame);
    EXPECT_NEAR(source.time(), 3.f, 0.01f) << "on past the buffers queued first (2 s)";
    source.SetTime(24.75f);
    for (int i = 0; i < 30; ++i) world.RunFrame(kFrame);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.25f, 0.01f);
    source.SetLoop(false);
    source.SetTime(24.5f);
    EXPECT_NEAR(FramesUntilStopped(source), 30, 2);
}

TEST_P(AudioOutputClockTest, PauseHoldsThePositionAndPlayStartsWhereSetTimePutIt) {
    AudioSource& source = MakeSource(Tone(1.f));
    // A position set while stopped is where Play begins, so six frames later it is 0.5 + 0.1 = 0.6
    // s. The 0.4 s left after the pause are 24 frames.
    source.SetTime(0.5f);
    source.Play();
    for (int i = 0; i < 6; ++i) world.RunFrame(kFrame);
    EXPECT_NEAR(source.time(), 0.6f, 0.002f);
    source.Pause();
    for (int i = 0; i < 6; ++i) world.RunFrame(kFrame);
    EXPECT_TRUE(source.isPaused());
    EXPECT_FALSE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.6f, 0.002f);
    source.UnPause();
    EXPECT_NEAR(FramesUntilStopped(source), 24, 1);
    source.Play();
    world.RunFrame(kFrame);
    EXPECT_NEAR(source.time(), kFrame, 0.002f) << "played again from the start";
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.f);
}

TEST_P(AudioOutputClockTest, AClipNoMixerTakesIsRefusedWithTheReason) {
    // 2400 samples in three channels are a valid clip of 800 frames. The unheard output must
    // refuse it as the memory mix does, so that a clip fails alike on both.
    AudioSource& source =
        MakeSource(std::make_shared<AudioClip>(3, 8000, std::vector<std::int16_t>(2400, 1000)));
    LogCapture log;
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "has 3 channels at 8000 Hz"));
}

INSTANTIATE_TEST_SUITE_P(MemoryAndUnheard, AudioOutputClockTest,
                         ::testing::Values(AudioOutput::Memory, AudioOutput::Unheard),
                         [](const auto& output) {
                             // This becomes the suffix of the test's name, which gtest requires to
                             // be unique. A further output in the list needs its own branch, or it
                             // would also be called Unheard.
                             return output.param == AudioOutput::Memory ? "Memory" : "Unheard";
                         });

TEST(AudioUnheardTest, KeepsNoMixToRead) {
    World world;
    // The output is opened before the source is added, and for this world alone; the default that
    // other worlds use stays as it was.
    AudioSystem& audio = AudioSystem::OpenFor(world, AudioOutput::Unheard);
    ASSERT_TRUE(audio.available());
    EXPECT_EQ(AudioSystem::defaultOutput(), AudioOutput::Memory) << "asked for this world only";
    auto& source = world.CreateObject("Speaker").AddComponent<AudioSource>();
    source.SetClip(Tone(1.f));
    source.Play();
    world.RunFrame(kFrame);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_TRUE(audio.lastMix().empty());
    EXPECT_EQ(audio.lastMixRms(), 0.f);
    EXPECT_EQ(audio.mixerClipCount(), 0u) << "nothing handed to a mixer";
}

TEST(AudioTypesTest, RegistersItsComponents) {
    // Registration is an explicit call, and both component names are looked up after it.
    RegisterAudioTypes();
    EXPECT_TRUE(ComponentTypes::Has("AudioSource"));
    EXPECT_TRUE(ComponentTypes::Has("AudioListener"));
}

}  // namespace
}  // namespace engine
