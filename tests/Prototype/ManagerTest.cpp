/*
 * Drives a level-sequence manager through whole runs on a headless host: a level slides in, plays,
 * ends, shows a banner and gives way to the next. Game builds one such run from templates whose
 * levels call GameOver after a set number of frames, and TestManager opens the manager's protected
 * steps. The tests advance frames until a state or completion count is reached, then compare the
 * manager, the label, the stored settings and the Journal. Levels reach the Journal through a
 * global pointer, which must be set before their hooks run.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/DataFile.h"
#include "engine/assets/StoredSettings.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/host/HeadlessHost.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "src/Prototype/IRetry.h"
#include "src/Prototype/Manager.h"
#include "src/Prototype/PrototypeTypes.h"
#include "tests/support/FieldSetter.h"
#include "tests/support/TempDirectory.h"

namespace {

using Olvarn::Prototype::Level;
using Olvarn::Prototype::Manager;
using State = Manager::State;
using engine::LogLevel;
using engine::StoredSettings;

// Both must equal the keys the manager stores under, since the tests seed and read the settings
// with them directly.
constexpr const char* kIndexKey = "PrototypeLevelIndex";
constexpr const char* kCountKey = "PrototypeLevelCompleteCount";

using testing_support::SetField;

// What the levels saw, across every copy.
struct Journal {
    std::vector<int> started;  // the id of each level whose play started
    int inits = 0;
    int retries = 0;
};
// Set by Game's constructor, or by hand where there is no Game. Level copies are made by the
// manager, so a test cannot hand each one its journal. It is valid only as long as the Journal it
// was last pointed at.
Journal* g_journal = nullptr;

// A trivial level: ends itself a few frames after play starts.
class TrivialLevel final : public Level {
public:
    ENGINE_COMPONENT(TrivialLevel)
    void VisitFields(engine::FieldVisitor& v) override {
        Level::VisitFields(v);
        // A scene file uses these names as keys; the last test sets both that way.
        v("_id", _id);
        v("_framesToWin", _framesToWin);
    }
    void Init(Manager& manager) override {
        _manager = &manager;
        ++g_journal->inits;
    }
    void OnGameStart() override {
        g_journal->started.push_back(_id);
        _playing = true;
    }
    void OnGameOver() override {}
    void OnFrame() override {
        if (!_playing || _framesToWin < 0) return;
        // The counter is compared before it goes up: with _framesToWin = 5 the values 0 to 4 pass,
        // and the sixth counted frame calls GameOver. Equality holds once, so later frames do not
        // call it again, although _playing stays true.
        if (_framesPlayed++ == _framesToWin) _manager->GameOver();
    }
    [[nodiscard]] int id() const { return _id; }

    std::int32_t _id = 0;
    std::int32_t _framesToWin = 5;  // -1: never ends by itself

private:
    // Filled in by Init, which therefore has to come before the frame that ends the level.
    engine::Handle<Manager> _manager;
    bool _playing = false;
    int _framesPlayed = 0;
};

// Sits on a level's object, where the manager's Retry finds it through the IRetry interface.
class RetryCounter final : public engine::Component, public Olvarn::Prototype::IRetry {
public:
    ENGINE_COMPONENT(RetryCounter)
    void Retry() override { ++g_journal->retries; }
};

// Opens the manager's protected parts to the tests and counts the calls of its virtual slots.
class TestManager final : public Manager {
public:
    ENGINE_COMPONENT(TestManager)
    using Manager::DeleteLevel;
    using Manager::GameStart;
    using Manager::Init;
    using Manager::Prepare;

    // The manager calls this itself once the banner's time is over, so the counter marks that
    // moment. levelCompleteCount goes up later, after the old level has slid out.
    void NextLevel(bool withGameStart) override {
        ++nextLevelCalls;
        Manager::NextLevel(withGameStart);
    }

    engine::Handle<engine::Transform>& levelRoot() { return _levelRoot; }
    std::vector<engine::Handle<Level>>& levels() { return _levels; }
    [[nodiscard]] std::int32_t levelIndex() const { return _levelIndex; }
    [[nodiscard]] std::int32_t levelCompleteCount() const { return _levelCompleteCount; }
    // Null when there is no level, and also when the level is not a TrivialLevel.
    [[nodiscard]] TrivialLevel* level() const { return dynamic_cast<TrivialLevel*>(_level.get()); }

    int nextLevelCalls = 0;
};

// One run of the game: a world with a headless host, a manager with its root and label, and
// level templates numbered 0, 1, 2, ...
class Game {
public:
    struct Options {
        int levels = 3;
        bool initAuto = true;
        bool saveLevelIndex = true;
        std::optional<std::string> bannerPath = std::nullopt;  // the manager's default when empty
        int framesToWin = 5;
    };

    explicit Game(const Options& options) : host(world, engine::HostOptions{}) {
        g_journal = &journal;
        engine::SceneObject& object = world.CreateObject("Manager");
        root = &world.CreateObject("LevelRoot", &object.transform()).transform();
        label =
            &world.CreateObject("LevelNumber", &object.transform()).AddComponent<engine::Text>();
        // Off at first, so that tests can see the manager turn it on.
        label->sceneObject().SetActive(false);
        for (int i = 0; i < options.levels; ++i) {
            engine::SceneObject& original = world.CreateTemplateObject("Level" + std::to_string(i));
            original.transform().SetLocalPosition({0, static_cast<float>(i), 0});
            auto& level = original.AddComponent<TrivialLevel>();
            level._id = i;
            level._framesToWin = options.framesToWin;
            templates.push_back(&level);
        }
        // Added last so that its first-frame hook finds everything in place.
        manager = &object.AddComponent<TestManager>();
        // The manager reads its fields on its first frame, so setting them after AddComponent is
        // still in time as long as no frame has run.
        manager->levelRoot() = root;
        SetField<engine::EngineObject*>(*manager, "_levelNumberText", label);
        for (TrivialLevel* level : templates) manager->levels().emplace_back(level);
        SetField(*manager, "_isInitAuto", options.initAuto);
        SetField(*manager, "_isSaveLevelIndex", options.saveLevelIndex);
        if (options.bannerPath) SetField(*manager, "_levelCompletePrefabPath", *options.bannerPath);
    }

    // Runs frames until `done` holds; fails the test after `maxFrames`.
    void RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
        ASSERT_TRUE(host.RunUntil(done, maxFrames)) << "gave up after " << maxFrames << " frames";
    }
    void RunUntilState(State state) {
        RunUntil([&] { return manager->state() == state; });
    }
    // The count is reached while the next level is only being prepared, in PreGame. Tests that
    // need it in play wait for State::Game afterwards.
    void RunUntilCompleted(int count) {
        RunUntil([&] { return manager->levelCompleteCount() == count; });
    }
    [[nodiscard]] int currentLevelId() const {
        // -1 cannot be mistaken for a level, as the ids in use start at 0.
        return manager->level() ? manager->level()->id() : -1;
    }
    [[nodiscard]] engine::SceneObject* banner() const {
        // Found by name among the manager's children; null until a level end has made it.
        engine::Transform* found = manager->transform().Find("SimpleLevelComplete");
        return found ? &found->sceneObject() : nullptr;
    }

    // The order of these members matters. The world is built before the host that runs it and
    // destroyed after it, and the journal outlives both, so a level can write to it for as long as
    // it exists.
    Journal journal;
    engine::World world;
    engine::HeadlessHost host;
    engine::Transform* root = nullptr;
    engine::Text* label = nullptr;
    std::vector<TrivialLevel*> templates;
    TestManager* manager = nullptr;
};

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Olvarn::Prototype::RegisterPrototypeTypes();
        engine::RegisterUiTypes();  // the banner template is made of UI components
        // The settings are static and shared by the whole process, so each test gets its own
        // directory and cannot see the progress of another.
        StoredSettings::SetDataDirectory(data.path());
    }
    // Runs before the members are destroyed, so the settings are closed while their directory is
    // still there.
    void TearDown() override { StoredSettings::Close(); }

    testing_support::TempDirectory data;
    engine::LogCapture log;
};

TEST_F(ManagerTest, PlaysThroughTheLevelsAndCyclesThroughTheList) {
    Game game({});
    game.RunUntilState(State::Game);
    // The label reads "Level 1": the number of completed levels plus one.
    EXPECT_EQ(game.label->text(), "关卡 1");
    EXPECT_TRUE(game.label->sceneObject().activeSelf());

    std::vector<std::string> labels;
    std::vector<int> storedIndices;
    for (int completed = 1; completed <= 5; ++completed) {
        game.RunUntilCompleted(completed);
        // Read as soon as the count changes, before the next level plays, to catch the value
        // written for this completion.
        storedIndices.push_back(StoredSettings::GetInt(kIndexKey, -1));
        EXPECT_EQ(StoredSettings::GetInt(kCountKey, -1), completed);
        game.RunUntilState(State::Game);
        labels.push_back(game.label->text());
    }
    // Six starts for five completions, as the sixth level is already playing. The ids wrap after 2
    // while the labels go on counting.
    EXPECT_EQ(game.journal.started, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(labels, (std::vector<std::string>{"关卡 2", "关卡 3", "关卡 4", "关卡 5", "关卡 6"}));
    // The stored counter is not reduced: after the last level it equals the number of levels.
    EXPECT_EQ(storedIndices, (std::vector<int>{1, 2, 3, 1, 2}));
    EXPECT_EQ(game.manager->levelIndex(), 2);
    // Each level replaced the previous one under the root.
    EXPECT_EQ(game.root->childCount(), 1);
    EXPECT_EQ(game.manager->nextLevelCalls, 5);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(ManagerTest, LevelsSlideInThenPlayStarts) {
    Game game({});
    game.host.RunFrame();  // first frame: Init, Prepare, GameStart
    EXPECT_EQ(game.manager->state(), State::PreGame);
    EXPECT_EQ(game.currentLevelId(), 0);
    EXPECT_EQ(game.manager->level()->transform().parent(), game.root);
    EXPECT_EQ(game.manager->level()->transform().localPosition(),
              (engine::Vec3{0, 0, 0}));  // the template's
    // The slide moves the root, not the level: the level keeps its template's place while the root
    // starts far to the side.
    EXPECT_GT(game.root->localPosition().x, 10.f);
    EXPECT_TRUE(game.journal.started.empty());

    // The slides ignore the time scale.
    game.world.time().timeScale = 0.f;
    // With game time at a standstill, a slide or a wait on scaled time would never end and this
    // would run out of frames.
    game.RunUntilState(State::Game);
    EXPECT_LE(game.host.framesRun(), 20);
    EXPECT_EQ(game.root->localPosition(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(game.journal.started, std::vector<int>{0});
}

TEST_F(ManagerTest, BannerShowsForThreeSecondsOfGameTimeAndIsMadeOnce) {
    Game game({});
    game.RunUntilState(State::GameOver);
    engine::SceneObject* banner = game.banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->activeSelf());
    // The shipped banner: a canvas whose image says the level is complete.
    EXPECT_NE(banner->GetComponent<engine::Canvas>(), nullptr);
    EXPECT_FALSE(banner->GetComponentsInChildren<engine::Image>().empty());
    const auto* title = banner->GetComponentInChildren<engine::Text>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "关卡完成!");
    const double shownAt = game.world.time().time;
    // Three seconds are 180 frames at 60 a second, so 400 leaves ample room.
    game.RunUntil([&] { return game.manager->nextLevelCalls == 1; }, 400);
    // The state is looked at only between frames, hence a tolerance of two frames.
    EXPECT_NEAR(game.world.time().time - shownAt, 3.f, 2.f / 60.f);
    EXPECT_FALSE(banner->activeSelf());

    game.RunUntilState(State::Game);
    game.RunUntilState(State::GameOver);
    EXPECT_EQ(game.banner(), banner);
    EXPECT_TRUE(banner->activeSelf());
    int banners = 0;
    // Find gives a single match and would hide a duplicate, so the children are counted by name.
    for (int i = 0; i < game.manager->transform().childCount(); ++i) {
        banners +=
            game.manager->transform().GetChild(i).sceneObject().name() == "SimpleLevelComplete";
    }
    EXPECT_EQ(banners, 1);
}

TEST_F(ManagerTest, RefusedTransitionsLogAndChangeNothing) {
    // These levels never end by themselves, so each GameOver in this test is one of the calls
    // below.
    Game game({.framesToWin = -1});
    game.host.RunFrame();
    ASSERT_EQ(game.manager->state(), State::PreGame);

    // GameOver during the slide-in: the level does not end.
    game.manager->GameOver();
    // The message is Japanese for "state is invalid".
    EXPECT_EQ(log.Count(LogLevel::Error, "stateが不正です"), 1);
    EXPECT_EQ(game.manager->state(), State::PreGame);
    game.RunUntilState(State::Game);

    // GameStart while playing: no second slide.
    game.manager->GameStart();
    EXPECT_EQ(log.Count(LogLevel::Error, "stateが不正です"), 2);
    // A second start would have put the root back at the beginning of the slide.
    EXPECT_EQ(game.root->localPosition(), (engine::Vec3{0, 0, 0}));
    // More than the 20 frames within which a slide is over, so a second start of play would be in
    // the journal by now.
    game.host.RunFrames(30);
    EXPECT_EQ(game.journal.started.size(), 1u);

    // GameOver twice: the banner sequence runs once.
    game.manager->GameOver();
    game.manager->GameOver();
    EXPECT_EQ(log.Count(LogLevel::Error, "stateが不正です"), 3);
    EXPECT_EQ(game.manager->state(), State::GameOver);
    game.RunUntilState(State::Game);
    // Long enough for a second three-second banner wait to end and call NextLevel again, had the
    // repeated GameOver begun one.
    game.host.RunFrames(400);
    EXPECT_EQ(game.manager->nextLevelCalls, 1);
    EXPECT_EQ(game.manager->levelCompleteCount(), 1);
    for (const auto& line : log.lines()) {
        if (line.level == LogLevel::Error) {
            EXPECT_EQ(line.message, "stateが不正です");
        }
    }
}

TEST_F(ManagerTest, RetryReachesTheLevelOnlyDuringPlay) {
    Game game({.framesToWin = -1});
    // Added to the template before the first frame, so that the copy the manager makes carries it.
    game.templates[0]->sceneObject().AddComponent<RetryCounter>();
    game.host.RunFrame();
    game.manager->Retry();  // sliding in
    game.RunUntilState(State::Game);
    game.manager->Retry();
    EXPECT_EQ(game.journal.retries, 1);
    game.manager->GameOver();
    game.manager->Retry();
    // Calls while sliding in or after the end are dropped without a log entry, unlike GameStart
    // and GameOver in a wrong state.
    EXPECT_EQ(game.journal.retries, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(ManagerTest, StoredIndexIsReducedWhenALevelIsPrepared) {
    StoredSettings::SetInt(kIndexKey, 7);
    StoredSettings::SetInt(kCountKey, 11);
    Game game({.levels = 5});
    // Five levels and a stored 7 give 7 % 5 = 2, and the label shows 11 + 1 = 12. The completion
    // then stores 2 + 1 = 3, counted from the reduced index, not 8.
    game.RunUntilState(State::Game);
    EXPECT_EQ(game.currentLevelId(), 2);
    EXPECT_EQ(game.manager->levelIndex(), 2);
    EXPECT_EQ(game.label->text(), "关卡 12");
    game.RunUntilCompleted(12);
    EXPECT_EQ(StoredSettings::GetInt(kIndexKey), 3);
    EXPECT_EQ(StoredSettings::GetInt(kCountKey), 12);
}

TEST_F(ManagerTest, ANegativeStoredIndexCountsFromTheEndOfTheList) {
    StoredSettings::SetInt(kIndexKey, -1);
    Game game({});
    game.RunUntilState(State::Game);
    // -1 in a list of three means index 2. The plain C++ remainder, -1 % 3 = -1, would fall
    // outside the list.
    EXPECT_EQ(game.currentLevelId(), 2);
    game.RunUntilCompleted(1);
    EXPECT_EQ(StoredSettings::GetInt(kIndexKey), 3);
}

// A stored count at the top of its range (written by hand, or by years of play) neither wraps to
// a negative number nor shows one.
TEST_F(ManagerTest, ACountAtTheTopOfItsRangeStaysThere) {
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    StoredSettings::SetInt(kCountKey, kTop);
    Game game({});
    game.RunUntilState(State::Game);
    // The one is added in a type wider than 32 bits: 2147483647 + 1 is shown as it is instead of
    // turning negative.
    EXPECT_EQ(game.label->text(), "关卡 2147483648");
    for (int level = 1; level <= 2; ++level) {
        // The count no longer moves, so RunUntilCompleted would return at once; the level id and
        // the state show the progress instead.
        game.RunUntil(
            [&] { return game.currentLevelId() == level && game.manager->state() == State::Game; });
        EXPECT_EQ(StoredSettings::GetInt(kCountKey), kTop);
        EXPECT_EQ(StoredSettings::GetInt(kIndexKey), level);
        EXPECT_EQ(game.label->text(), "关卡 2147483648");
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(ManagerTest, WithoutSavingTheIndexEveryRunStartsAtTheFirstLevel) {
    StoredSettings::SetInt(kIndexKey, 2);
    StoredSettings::SetInt(kCountKey, 3);
    // Only the index is left out of the settings. The count is still read and written, so play
    // begins at level 0 under the label 3 + 1 = 4.
    Game game({.saveLevelIndex = false});
    game.RunUntilState(State::Game);
    EXPECT_EQ(game.currentLevelId(), 0);
    EXPECT_EQ(game.label->text(), "关卡 4");
    game.RunUntilCompleted(4);
    game.RunUntilState(State::Game);
    EXPECT_EQ(game.currentLevelId(), 1);
    EXPECT_EQ(StoredSettings::GetInt(kIndexKey), 2);  // untouched
    EXPECT_EQ(StoredSettings::GetInt(kCountKey), 4);
}

TEST_F(ManagerTest, FirstRunWithoutStoredKeysStartsAtTheBeginning) {
    Game game({});
    game.RunUntilState(State::Game);
    // Starting a level writes no index; the key first appears when a level is completed.
    EXPECT_FALSE(StoredSettings::HasKey(kIndexKey));
    EXPECT_EQ(game.manager->levelIndex(), 0);
    EXPECT_EQ(game.manager->levelCompleteCount(), 0);
    EXPECT_EQ(game.label->text(), "关卡 1");
}

TEST_F(ManagerTest, OneMoreLevelReplaysTheSameTemplate) {
    Game game({.framesToWin = -1});
    game.RunUntilState(State::Game);
    TrivialLevel* first = game.manager->level();
    game.manager->OneMoreLevel(true);
    game.RunUntilCompleted(1);
    EXPECT_EQ(game.manager->state(), State::PreGame);
    game.RunUntilState(State::Game);
    EXPECT_EQ(game.currentLevelId(), 0);
    EXPECT_NE(game.manager->level(), first);
    // A replay counts as a completion, so the label moves on to 2 although the template is the
    // same.
    EXPECT_EQ(game.label->text(), "关卡 2");
    // The index did not move, so nothing was stored for it.
    EXPECT_FALSE(StoredSettings::HasKey(kIndexKey));
    EXPECT_EQ(StoredSettings::GetInt(kCountKey), 1);

    // Without a game start the next level waits in PreGame.
    game.manager->NextLevel(false);
    game.RunUntilCompleted(2);
    game.host.RunFrames(60);
    EXPECT_EQ(game.manager->state(), State::PreGame);
    EXPECT_EQ(game.currentLevelId(), 1);
    // No slide-in follows, so preparing the level has to leave the root at rest by itself.
    EXPECT_EQ(game.root->localPosition(), (engine::Vec3{0, 0, 0}));
}

TEST_F(ManagerTest, WithoutABannerTheGameWaitsInGameOver) {
    for (const char* path : {"", "Prototype/NoSuchBanner"}) {
        SCOPED_TRACE(path);
        // Both passes share one settings directory. Without this the second would begin at the
        // index stored by the first and end on another level.
        StoredSettings::DeleteAll();
        Game game({.bannerPath = std::string(path)});
        game.RunUntilState(State::GameOver);
        // Well past the three seconds a banner would take, so nothing moves the game on by itself.
        game.host.RunFrames(400);
        EXPECT_EQ(game.manager->state(), State::GameOver);
        EXPECT_EQ(game.manager->nextLevelCalls, 0);
        EXPECT_EQ(game.banner(), nullptr);
        // The wait can be ended from outside: NextLevel still works in GameOver.
        game.manager->NextLevel(true);
        game.RunUntilState(State::Game);
        EXPECT_EQ(game.currentLevelId(), 1);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);  // nor a warning at each level end
}

TEST_F(ManagerTest, WithoutLevelTemplatesTheLevelUnderTheManagerIsUsedAndKept) {
    Game game({.levels = 0});
    auto& placed =
        game.world.CreateObject("Placed", &game.manager->transform()).AddComponent<TrivialLevel>();
    // _framesToWin keeps the class's 5, as no template loop ran to set it, so this level ends its
    // first play by itself.
    placed._id = 42;
    game.RunUntilCompleted(1);
    game.RunUntilState(State::Game);
    EXPECT_EQ(game.journal.started, (std::vector<int>{42, 42}));
    // The same object is initialised and started again instead of being copied. Its frame counter
    // carries over and is already past 5, so the second play does not end by itself.
    EXPECT_EQ(game.journal.inits, 2);
    EXPECT_FALSE(placed.IsDestroyed());
}

TEST_F(ManagerTest, ALevelLeftUnderTheManagerByTheDesignerIsReplaced) {
    // Without the automatic start the test calls the steps itself, Init before Prepare.
    Game game({.initAuto = false});
    auto& leftOver = game.world.CreateObject("LeftOver", &game.manager->transform())
                         .AddComponent<TrivialLevel>();
    game.manager->Init();
    game.manager->Prepare();
    EXPECT_TRUE(leftOver.IsDestroyed());
    EXPECT_EQ(game.currentLevelId(), 0);
    game.host.RunFrames(60);
    EXPECT_EQ(game.manager->state(), State::PreGame);  // nothing starts by itself
    // The level leaves the root at once, with no frame needed in between.
    EXPECT_TRUE(game.manager->DeleteLevel());
    EXPECT_EQ(game.root->childCount(), 0);
    EXPECT_EQ(game.manager->level(), nullptr);
}

TEST_F(ManagerTest, HideLevelNumberAndAMissingLabel) {
    Game game({});
    game.RunUntilState(State::Game);
    game.manager->HideLevelNumber();
    EXPECT_FALSE(game.label->sceneObject().activeSelf());
    // With the reference gone the manager skips the label: the next level neither turns it on nor
    // changes its text, which stays at the first level's.
    SetField<engine::EngineObject*>(*game.manager, "_levelNumberText", nullptr);
    game.manager->HideLevelNumber();
    game.RunUntilCompleted(1);
    game.RunUntilState(State::Game);
    EXPECT_FALSE(game.label->sceneObject().activeSelf());
    EXPECT_EQ(game.label->text(), "关卡 1");
}

// Progress survives a kill once the second level is won, whether during its banner or after the
// slide-out, and the next run of the host goes on from it.
TEST_F(ManagerTest, ProgressContinuesInTheNextRunAfterAKill) {
    struct KillPoint {
        const char* name;
        std::function<bool(const Game&)> reached;
    };
    const KillPoint points[] = {
        {"during the banner",
         [](const Game& g) {
             // In memory the count is still 1 here, yet the parent expects a stored 2: the win is
             // written when the level ends, before the banner's wait. Writing it only after the
             // slide-out would fail at this point.
             return g.manager->levelCompleteCount() == 1 && g.manager->state() == State::GameOver &&
                    g.banner() && g.banner()->activeSelf();
         }},
        {"after the slide-out", [](const Game& g) { return g.manager->levelCompleteCount() == 2; }},
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        StoredSettings::DeleteAll();
        // Closed before the fork so that the two processes do not share open settings; each opens
        // the directory for itself.
        StoredSettings::Close();
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            StoredSettings::SetDataDirectory(data.path());
            Game game({});
            game.host.RunUntil([&] { return point.reached(game); }, 2000);
            raise(SIGKILL);  // no clean exit: only what was flushed survives
            // Keeps the child from ever running on into the parent's half of the test; _exit also
            // skips exit handlers and static destructors.
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Any other end, such as a crash or a normal exit, would not be the kill this test is
        // about.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        StoredSettings::SetDataDirectory(data.path());
        EXPECT_EQ(StoredSettings::GetInt(kIndexKey, -1), 2);
        EXPECT_EQ(StoredSettings::GetInt(kCountKey, -1), 2);
        // Resumes at the stored index 2, the last of three levels. Its completion stores 3, and 3
        // % 3 = 0 starts the list again.
        Game second({});
        second.RunUntilState(State::Game);
        EXPECT_EQ(second.currentLevelId(), 2);
        EXPECT_EQ(second.label->text(), "关卡 3");
        second.RunUntilCompleted(3);
        second.RunUntilState(State::Game);
        EXPECT_EQ(second.currentLevelId(), 0);
        EXPECT_EQ(StoredSettings::GetInt(kIndexKey), 3);
    }
}

TEST_F(ManagerTest, RunsFromASceneFile) {
    // Scene files name component types by string, so the test's own level has to be registered
    // before ReadScene can create it.
    engine::ComponentTypes::Register<TrivialLevel>();
    // There is no Game here to set the pointer. Declared before the world, the journal outlives
    // the levels that write to it.
    Journal journal;
    g_journal = &journal;
    engine::World world;
    engine::HeadlessHost host(world, engine::HostOptions{});
    const std::vector<engine::SceneObject*> roots =
        engine::DataFile::ReadScene(world, R"({"objects": [{
        "name": "Manager",
        "components": [{"type": "Manager", "fields": {
            "_levelRoot": {"ref": "Manager/LevelRoot"},
            "_levelNumberText": {"ref": "Manager/LevelNumber"},
            "_levelSlideInPositon": [0, 5, 0],
            "_isInitAuto": true,
            "_levelCompletePrefabPath": "",
            "_isSaveLevelIndex": false}}],
        "children": [
            {"name": "LevelRoot"},
            {"name": "LevelNumber", "active": false, "components": [{"type": "Text"}]},
            {"name": "Level", "components": [{"type": "TrivialLevel", "fields": {"_id": 9, "_framesToWin": 2}}]}]
        }]})",
                                    "Scenes/FlowTest.json");
    ASSERT_EQ(roots.size(), 1u);
    auto* manager = roots[0]->GetComponent<Manager>();
    ASSERT_NE(manager, nullptr);
    host.RunFrame();
    // The scene's slide starts at (0, 5, 0), so after one frame the root is off in y alone and
    // still on its way down.
    EXPECT_EQ(roots[0]->transform().Find("LevelRoot")->localPosition().x, 0.f);
    EXPECT_GT(roots[0]->transform().Find("LevelRoot")->localPosition().y, 1.f);
    ASSERT_TRUE(host.RunUntil([&] { return manager->state() == State::GameOver; }, 100));
    // The scene lists no level templates, so the level placed under the manager is the one that
    // plays.
    EXPECT_EQ(journal.started, std::vector<int>{9});
    const auto* label =
        roots[0]->transform().Find("LevelNumber")->sceneObject().GetComponent<engine::Text>();
    EXPECT_EQ(label->text(), "关卡 1");
    EXPECT_TRUE(label->sceneObject().activeSelf());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
