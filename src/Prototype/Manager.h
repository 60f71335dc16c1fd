#pragma once
// The level-flow manager: instances the current level template under a root, shows the level
// number, slides the level in, runs the PreGame -> Game -> GameOver states, shows the
// level-complete banner, stores the player's progress and slides the next level in.
//
// Progress lives in stored settings: "PrototypeLevelIndex" (the raw level counter, only when
// _isSaveLevelIndex) and "PrototypeLevelCompleteCount". The stored index is not reduced; it is
// brought into range (mod the number of levels) each time a level is prepared.
//
// Refused transitions (GameStart outside PreGame, GameOver outside Game) log the error
// "stateが不正です" and change nothing. Subclasses (a game's own manager) override the virtual
// operations below; call the base to keep its behaviour.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Fwd.h"
#include "src/Prototype/ILevel.h"
#include "src/Prototype/Level.h"

namespace Olvarn::Prototype {

class Manager : public engine::Component {
public:
    ENGINE_COMPONENT(Manager)

    enum class State : std::int32_t { PreGame = 0, Game = 1, GameOver = 2 };

    static constexpr std::string_view _levelIndexPrefsKey = "PrototypeLevelIndex";
    static constexpr std::string_view _levelCompleteCountPrefsKey = "PrototypeLevelCompleteCount";
    // Seconds of each slide, in unscaled time.
    static constexpr float kSlideSeconds = 0.25f;
    // Seconds of game time the banner shows before the next level.
    static constexpr float kBannerSeconds = 3.f;

    [[nodiscard]] State state() const noexcept { return _state; }

    // Called by the level when it is finished: from Game, enters GameOver and starts CoGameOver
    // on this manager; otherwise refused with the error log.
    virtual void GameOver();
    // Hides the banner, slides the level out, then advances and stores the index and the count,
    // flushes stored settings, prepares the next level and, with `withGameStart`, starts it.
    // Accepted in every state.
    virtual void NextLevel(bool withGameStart);
    // As NextLevel, but the same level again: the index is neither changed nor stored.
    virtual void OneMoreLevel(bool withGameStart);
    // In Game, calls Retry() of the IRetry on the level's scene object, if any; else nothing.
    virtual void Retry();
    // Deactivates the level number label, if there is one.
    void HideLevelNumber();

    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    // With _isInitAuto: Init(), Prepare(), GameStart().
    void OnFirstFrame() override;
    // Does nothing; a subclass may add per-frame work.
    void OnFrame() override {}
    // Loads the stored index (only with _isSaveLevelIndex) and completion count (0 when absent).
    virtual void Init();
    // PreGame; replaces the level by a copy of template _levelIndex mod LevelCount() under
    // _levelRoot (or the level found under the manager when there is none), shows the number and
    // calls the level's Init. NullReferenceError without a root or without any level.
    virtual void Prepare();
    // The levels in play order: how many there are, and the template of level `index`
    // (0 <= index < LevelCount()), or nullptr when it cannot be had, in which case it has left
    // the list. By default the templates of _levels; a subclass may build them on demand.
    [[nodiscard]] std::int32_t LevelCount() const;
    [[nodiscard]] virtual const Level* LevelTemplate(std::int32_t index);
    // From PreGame: slides the root in from _levelSlideInPositon; when it arrives,
    // OnGameStarted() and then Game. Otherwise refused with the error log.
    virtual void GameStart();
    // Shows "关卡 " and the completion count + 1 on the label, if there is one.
    virtual void UpdateLevelNumber();
    // Tells the level that play starts.
    virtual void OnGameStarted();
    // Shows the banner (made once from _levelCompletePrefabPath) for 3 s of game time, then
    // NextLevel(true); the progress NextLevel stores is stored as the banner appears, so a game
    // closed during the banner keeps the win. Without a banner it ends after one frame and the
    // state stays GameOver.
    virtual engine::Routine CoGameOver();
    // Destroys the previous level at once (not a hand-placed one when there are no levels);
    // always true.
    bool DeleteLevel();

    void SetState(State state) noexcept { _state = state; }

    // Designer settings a subclass may read.
    engine::Handle<engine::Transform> _levelRoot;
    std::vector<engine::Handle<Level>> _levels;
    engine::Vec3 _levelSlideInPositon{20, 0, 0};
    engine::Vec3 _levelSlideOutPosition{-20, 0, 0};
    // Run time.
    engine::Handle<ILevel> _level;
    std::int32_t _levelIndex = 0;
    std::int32_t _levelCompleteCount = 0;

private:
    // Slides the root out; then advances (the index only with `advanceIndex`), stores, prepares
    // and, with `withGameStart`, starts the next level.
    void SlideOutToNext(bool advanceIndex, bool withGameStart);
    // Stores the index (when given and _isSaveLevelIndex) and the completion count, and flushes.
    void StoreProgress(std::optional<std::int32_t> levelIndex, std::int32_t levelCompleteCount);

    // Designer settings.
    engine::Handle<engine::Text> _levelNumberText;
    bool _isInitAuto = false;
    std::string _levelCompletePrefabPath = "Prototype/SimpleLevelComplete";
    bool _isSaveLevelIndex = true;
    // Run time.
    State _state = State::PreGame;
    engine::Handle<engine::SceneObject> _levelComplete;
};

}  // namespace Olvarn::Prototype
