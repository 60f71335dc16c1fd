#include "src/Prototype/Manager.h"

#include <limits>

#include "engine/assets/Resources.h"
#include "engine/assets/StoredSettings.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Text.h"
#include "src/Prototype/IRetry.h"

namespace Olvarn::Prototype {
namespace {

constexpr std::string_view kBadState = "stateが不正です";
constexpr std::string_view kLevelLabel = "关卡 ";

// The level slides run in unscaled time, so a paused or slowed game still changes levels.
void SlideRoot(engine::Transform& root, engine::Vec3 to, engine::TweenCallback arrived) {
    engine::DOLocalMove(root, to, Manager::kSlideSeconds)
        .SetUnscaledTime()
        .OnComplete(std::move(arrived));
}

// The next value of a stored counter. A counter read from a file may already stand at the top of
// its range; it stays there rather than wrap to a negative number.
std::int32_t Advanced(std::int32_t counter) {
    return counter == std::numeric_limits<std::int32_t>::max() ? counter : counter + 1;
}

}  // namespace

void Manager::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v("_levelRoot", _levelRoot);
    v("_levelNumberText", _levelNumberText);
    v("_levels", _levels);
    v("_levelSlideInPositon", _levelSlideInPositon);
    v("_levelSlideOutPosition", _levelSlideOutPosition);
    v("_isInitAuto", _isInitAuto);
    v("_levelCompletePrefabPath", _levelCompletePrefabPath);
    v("_isSaveLevelIndex", _isSaveLevelIndex);
}

void Manager::OnFirstFrame() {
    if (!_isInitAuto) return;
    Init();
    Prepare();
    GameStart();
}

void Manager::Init() {
    if (_isSaveLevelIndex) _levelIndex = engine::StoredSettings::GetInt(_levelIndexPrefsKey, 0);
    _levelCompleteCount = engine::StoredSettings::GetInt(_levelCompleteCountPrefsKey, 0);
}

void Manager::Prepare() {
    _state = State::PreGame;
    DeleteLevel();
    _levelRoot->SetLocalPosition({0, 0, 0});
    // A level that cannot be had leaves the list, so each try has one level fewer.
    const Level* chosen = nullptr;
    while (!chosen && LevelCount() > 0) {
        const std::int32_t count = LevelCount();
        // A negative stored index (never written by the game) counts from the end of the list.
        _levelIndex = (_levelIndex % count + count) % count;
        chosen = LevelTemplate(_levelIndex);
    }
    if (chosen) {
        Level& copy = world().Instantiate(*chosen, &*_levelRoot);
        _level = static_cast<ILevel*>(&copy);
    } else {
        _level = sceneObject().GetComponentInChildren<ILevel>();
    }
    UpdateLevelNumber();
    _level->Init(*this);
}

std::int32_t Manager::LevelCount() const {
    return static_cast<std::int32_t>(_levels.size());
}

const Level* Manager::LevelTemplate(std::int32_t index) {
    return &*_levels[static_cast<std::size_t>(index)];
}

bool Manager::DeleteLevel() {
    if (LevelCount() == 0) return true;
    if (_level.IsSet()) {
        if (_level.IsAlive()) world().Destroy(_level->sceneObject());
        _level.Reset();
    } else if (ILevel* placed = sceneObject().GetComponentInChildren<ILevel>()) {
        world().Destroy(placed->sceneObject());
    }
    return true;
}

void Manager::GameStart() {
    if (_state != State::PreGame) {
        engine::LogError(kBadState);
        return;
    }
    _levelRoot->SetLocalPosition(_levelSlideInPositon);
    const engine::Handle<Manager> self(this);
    SlideRoot(*_levelRoot, {0, 0, 0}, [self] {
        if (!self) return;
        self->OnGameStarted();
        self->_state = State::Game;
    });
}

void Manager::UpdateLevelNumber() {
    if (!_levelNumberText) return;
    _levelNumberText->sceneObject().SetActive(true);
    _levelNumberText->SetText(std::string(kLevelLabel) +
                              std::to_string(std::int64_t{_levelCompleteCount} + 1));
}

void Manager::HideLevelNumber() {
    if (_levelNumberText) _levelNumberText->sceneObject().SetActive(false);
}

void Manager::OnGameStarted() {
    _level->OnGameStart();
}

void Manager::GameOver() {
    if (_state != State::Game) {
        engine::LogError(kBadState);
        return;
    }
    _state = State::GameOver;
    engine::StartRoutine(*this, CoGameOver());
}

engine::Routine Manager::CoGameOver() {
    // A missing banner is no error (the state then stays GameOver), so it is looked up quietly.
    if (!_levelComplete && !_levelCompletePrefabPath.empty() &&
        !engine::Resources::FindFile(_levelCompletePrefabPath).empty()) {
        if (const engine::SceneObject* original =
                engine::Resources::LoadTemplate(_levelCompletePrefabPath)) {
            _levelComplete = &world().Instantiate(*original, &transform());
        }
    }
    if (_levelComplete) {
        _levelComplete->SetActive(true);
        // The banner leads to NextLevel: store what it will store now, so that closing the game
        // during the banner keeps the win.
        StoreProgress(Advanced(_levelIndex), Advanced(_levelCompleteCount));
        co_await engine::WaitSeconds{kBannerSeconds};
        NextLevel(true);
    } else {
        co_await engine::NextFrame{};
    }
}

void Manager::NextLevel(bool withGameStart) {
    SlideOutToNext(true, withGameStart);
}

void Manager::OneMoreLevel(bool withGameStart) {
    SlideOutToNext(false, withGameStart);
}

void Manager::SlideOutToNext(bool advanceIndex, bool withGameStart) {
    if (_levelComplete) _levelComplete->SetActive(false);
    const engine::Handle<Manager> self(this);
    SlideRoot(*_levelRoot, _levelSlideOutPosition, [self, advanceIndex, withGameStart] {
        if (!self) return;
        Manager& m = *self;
        m._levelRoot->SetLocalPosition(m._levelSlideInPositon);
        if (advanceIndex) m._levelIndex = Advanced(m._levelIndex);
        m._levelCompleteCount = Advanced(m._levelCompleteCount);
        m.StoreProgress(advanceIndex ? std::optional(m._levelIndex) : std::nullopt,
                        m._levelCompleteCount);
        m.Prepare();
        if (withGameStart) m.GameStart();
    });
}

void Manager::StoreProgress(std::optional<std::int32_t> levelIndex,
                            std::int32_t levelCompleteCount) {
    if (levelIndex && _isSaveLevelIndex)
        engine::StoredSettings::SetInt(_levelIndexPrefsKey, *levelIndex);
    engine::StoredSettings::SetInt(_levelCompleteCountPrefsKey, levelCompleteCount);
    engine::StoredSettings::Flush();
}

void Manager::Retry() {
    if (_state != State::Game || !_level) return;
    if (IRetry* retry = _level->sceneObject().GetComponent<IRetry>()) retry->Retry();
}

}  // namespace Olvarn::Prototype
