/*
 * At the end of each frame, checks whether the manager's current level has reached game over and,
 * if so, appends one result for it. The manager is looked up on demand and kept in a handle, so
 * frames before it exists record nothing. Lines() turns the list into text.
 */
#include "app/game/LevelResults.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "src/Puzzle/Manager.h"

namespace game {

LevelResults::LevelResults(engine::World& world)
    : _world(world), _firstFrame(world.time().frameCount) {
    _world.AddFrameStep(engine::FramePhase::EndOfFrame, [this] { EndFrame(); });
}

void LevelResults::EndFrame() {
    if (!_manager) _manager = _world.FindObjectOfType<MorvanePuzzle::Manager>(true);
    if (!_manager) return;
    auto* level = dynamic_cast<engine::Component*>(_manager->currentLevel());
    // Game over can last many frames, so the level's address is remembered and the same level adds
    // one result only.
    if (!level || level == _endedLevel ||
        _manager->state() != Olvarn::Prototype::Manager::State::GameOver)
        return;
    _endedLevel = level;
    _completed.push_back({_manager->levelCompleteCount() + 1, level->sceneObject().name(),
                          _world.time().frameCount - _firstFrame});
}

std::vector<std::string> LevelResults::Lines() const {
    std::vector<std::string> lines;
    for (const Result& r : _completed) {
        lines.push_back(
            engine::Str("level ", r.number, " ", r.name, " complete at frame ", r.frame));
    }
    return lines;
}

}  // namespace game
