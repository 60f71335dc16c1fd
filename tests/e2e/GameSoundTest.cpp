// The shipped game's sound, played headless: what the memory mix holds is what a player hears.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/game/AutoplayBot.h"
#include "app/game/GameSession.h"
#include "engine/assets/StoredSettings.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/Kit/Sound/SoundManager.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/PuzzleSound.h"
#include "src/Puzzle/SoundButton.h"
#include "tests/e2e/PlayedGame.h"
#include "tests/support/TempDirectory.h"

using namespace engine;
using e2e::State;
using Harlune::SoundManager;

namespace {

// The shared played game, with what this suite reads of the sound and the buttons.
struct Game : e2e::Game {
    using e2e::Game::Game;
    World& world() { return session.world(); }
    // Looks the manager up on each call and throws if there is none, so a scene without sound
    // fails with a clear message instead of a null dereference.
    SoundManager& sound() {
        SoundManager* instance = SoundManager::Instance();
        if (!instance) throw NullReferenceError("the game scene has no sound manager");
        return *instance;
    }
    float Rms() { return world().System<AudioSystem>().lastMixRms(); }
    // The centre of a UI element on the screen, where a finger would press it.
    Vec2 ScreenCentre(const char* path) {
        // Compares the object's own name, not a hierarchy path. The loop doesn't stop at a match,
        // so among elements of the same name the last one found is used.
        Transform* element = nullptr;
        for (RectTransform* rect : world().FindObjectsOfType<RectTransform>()) {
            if (rect->sceneObject().name() == path) element = &rect->transform();
        }
        if (!element) throw KeyNotFoundError(path);
        Vec3 corners[4];
        element->sceneObject().GetComponent<RectTransform>()->GetWorldCorners(corners);
        // The midpoint of two opposite corners: (10, 20) and (110, 60) give (60, 40).
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }
    // The label on a button (under its face).
    Text& Label(const char* button) {
        // Climbs from each text's parent towards the root until an ancestor has the button's name,
        // so the label may sit at any depth below the button. The text's own name is not
        // considered.
        for (Text* text : world().FindObjectsOfType<Text>()) {
            for (Transform* at = text->transform().parent(); at; at = at->parent()) {
                if (at->sceneObject().name() == button) return *text;
            }
        }
        throw KeyNotFoundError(button);
    }
};

// Every start of an effect on the sound manager's SE channels, frame by frame, with what the mix
// held in that frame.
struct EffectStart {
    std::string clip;
    std::int64_t frame;
    // The level of the whole mix, not of this channel alone, so it speaks for the effect only
    // while the music is off.
    float mixRms;
};

// Finds starts by polling: each call compares a channel with what it held at the previous call. A
// clip that starts and ends between two calls goes unnoticed, hence one call per frame. It keeps a
// reference to the game and raw pointers to its audio sources, so the game must outlive it.
class EffectListener {
public:
    explicit EffectListener(Game& game) : _game(game) {
        const Transform& sound = _game.sound().transform();
        for (int i = 0; i < sound.childCount(); ++i) {
            const SceneObject& child = sound.GetChild(i).sceneObject();
            // The null clip means "was not playing", so an effect already sounding at the first
            // call is counted as a start.
            if (child.name().starts_with("SeChannel"))
                _channels.push_back({child.GetComponent<AudioSource>(), nullptr, 0});
        }
    }
    // Call after each frame.
    void Listen() {
        for (Channel& channel : _channels) {
            const bool playing = channel.source->isPlaying();
            const float at = channel.source->time();
            // A new clip, or the same one started over, since the last frame.
            if (playing && (channel.source->clip().get() != channel.clip || at < channel.time)) {
                starts.push_back(
                    {channel.source->clip()->path(), _game.world().time().frameCount, _game.Rms()});
            }
            // Forgetting the clip once the channel stops lets the same clip count again when it is
            // next played there.
            channel.clip = playing ? channel.source->clip().get() : nullptr;
            channel.time = playing ? at : 0;
        }
    }
    [[nodiscard]] std::vector<std::string> clips() const {
        std::vector<std::string> out;
        for (const EffectStart& start : starts) out.push_back(start.clip);
        return out;
    }

    std::vector<EffectStart> starts;

private:
    struct Channel {
        AudioSource* source;
        // Kept only to compare addresses; the clip is never read through this pointer.
        const AudioClip* clip;
        float time;
    };
    Game& _game;
    std::vector<Channel> _channels;
};

TEST(GameSound, AutoplayedLevelSoundsThePickTheSnapTheArrivalAndTheCompletionInOrder) {
    testing_support::TempDirectory data;
    Game game(data.path());
    // Music off, so the mix holds the effects alone.
    game.sound().SetBgmVolume(-1000);
    game::AutoplayBot bot(game.world(), game.manager(), *game.input);
    EffectListener listener(game);
    bool silentBeforeThePick = true;
    ASSERT_TRUE(game.RunUntil(
        [&] {
            EXPECT_TRUE(bot.Update()) << bot.failure();
            listener.Listen();
            // Checked after `Listen`, so the frame in which the first effect starts is not held
            // against the silence before it.
            if (listener.starts.empty() && game.Rms() != 0) silentBeforeThePick = false;
            return game.manager().state() == State::GameOver;
        },
        60 * 60));
    EXPECT_TRUE(silentBeforeThePick);
    // The predicate never holds, so this runs on to its limit of 5 and catches effects that start
    // just after the state has changed.
    game.RunUntil(
        [&] {
            listener.Listen();
            return false;
        },
        5);

    const std::vector<std::string> clips = listener.clips();
    EXPECT_EQ(clips, (std::vector<std::string>{"Sounds/Se/Pick", "Sounds/Se/Snap",
                                               "Sounds/Se/Arrive", "Sounds/Se/Complete"}));
    // Guards the indexing up to `starts[3]` below.
    ASSERT_EQ(listener.starts.size(), 4u);
    for (const EffectStart& start : listener.starts)
        EXPECT_GT(start.mixRms, 0.01f) << start.clip << " is heard";
    EXPECT_LT(listener.starts[0].frame, listener.starts[1].frame) << "picked, then dropped";
    EXPECT_LT(listener.starts[1].frame, listener.starts[2].frame)
        << "dropped, then walked to the goal";
    // Arrival and completion may start in the same frame, so equal frame numbers are accepted
    // here, unlike in the two checks above.
    EXPECT_LE(listener.starts[2].frame, listener.starts[3].frame);
}

TEST(GameSound, MusicLoopsAndCrossFadesIntoTheNextLevelsTrack) {
    testing_support::TempDirectory data;
    Game game(data.path());
    game::AutoplayBot bot(game.world(), game.manager(), *game.input);
    // The bot isn't updated until the first track has been checked, so the level can't be
    // completed before that.
    ASSERT_TRUE(game.RunUntil([&] { return game.manager().state() == State::Game; }, 120));
    EXPECT_EQ(game.sound().BgmName(), "Bgm/LoopA");
    ASSERT_TRUE(game.RunUntil([&] { return game.Rms() > 0.01f; }, 120))
        << "the first track is heard";
    EXPECT_TRUE(game.sound().BgmLooping());

    // A bot that gives up also ends this wait, which is why its failure text is asserted next.
    ASSERT_TRUE(game.RunUntil(
        [&] { return !bot.Update() || game.manager().levelCompleteCount() == 1; }, 60 * 60));
    ASSERT_TRUE(bot.failure().empty()) << bot.failure();
    EXPECT_EQ(game.sound().BgmName(), "Bgm/LoopB");
    AudioSource& a =
        *game.sound().transform().Find("BgmChannel0")->sceneObject().GetComponent<AudioSource>();
    AudioSource& b =
        *game.sound().transform().Find("BgmChannel1")->sceneObject().GetComponent<AudioSource>();
    int bothHeard = 0;
    game.RunUntil(
        [&] {
            // Counts the polls in which both channels play; a hard cut from one track to the other
            // would leave this near zero.
            if (a.isPlaying() && b.isPlaying()) ++bothHeard;
            return !a.isPlaying();
        },
        600);
    EXPECT_FALSE(a.isPlaying()) << "the first track has faded out";
    EXPECT_TRUE(b.isPlaying());
    EXPECT_GT(bothHeard, 60) << "the tracks overlap while the next level comes in";
    EXPECT_GT(game.Rms(), 0.01f);
}

TEST(GameSound, TheSoundButtonMutesAndTheChoiceIsKeptWithTheProgress) {
    testing_support::TempDirectory data;
    {
        Game game(data.path());
        // Waits until the music is audible, as the silence after the tap would otherwise prove
        // nothing.
        ASSERT_TRUE(game.RunUntil(
            [&] { return game.manager().state() == State::Game && game.Rms() > 0.01f; }, 240));
        EXPECT_EQ(game.Label("Sound Button").text(), MorvanePuzzle::SoundButton::kOnLabel);

        game.input->Tap(1, game.ScreenCentre("Sound Button"));
        // The tap is played out over frames, so the label and the mute are read only once the
        // script has run dry.
        ASSERT_TRUE(game.RunUntil([&] { return game.input->idle(); }, 10));
        EXPECT_EQ(game.Label("Sound Button").text(), "静音");
        EXPECT_TRUE(game.sound().Muted());
        // Read while the first game is still running: the choice is stored at the press, not at
        // shutdown.
        EXPECT_EQ(StoredSettings::GetInt(MorvanePuzzle::PuzzleSound::kMutedPrefsKey), 1);
        EXPECT_TRUE(game.RunUntil([&] { return game.Rms() == 0; }, 40))
            << "the music fades out within 0.5 s";
        EXPECT_EQ(game.manager().state(), State::Game) << "the press did not reach the board";
    }
    {
        // The first game is gone by the end of its block, so the mute can reach this one only
        // through what was stored in the shared data directory.
        Game again(data.path(), false);
        // Gives the level's music time to start, so that the silence checked below comes from the
        // mute and not from looking too early.
        again.host.RunFrames(90);
        EXPECT_EQ(again.Label("Sound Button").text(), "静音");
        EXPECT_TRUE(again.sound().Muted());
        EXPECT_FALSE(again.sound().BgmPlaying());
        EXPECT_EQ(again.Rms(), 0.f);

        again.input->Tap(1, again.ScreenCentre("Sound Button"));
        ASSERT_TRUE(again.RunUntil([&] { return again.input->idle(); }, 10));
        EXPECT_EQ(again.Label("Sound Button").text(), "声音");
        EXPECT_TRUE(again.RunUntil([&] { return again.Rms() > 0.01f; }, 240))
            << "the level's track comes back";
        EXPECT_EQ(StoredSettings::GetInt(MorvanePuzzle::PuzzleSound::kMutedPrefsKey), 0);
    }
}

}  // namespace
