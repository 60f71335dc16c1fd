#pragma once
// The levels completed in a run, whoever plays (a player, the bot or a replay): the level number
// shown, the level's name and the frame, counted from this system's making, at which the game
// ended. One per world: world.System<LevelResults>().
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace MorvanePuzzle {
class Manager;
}

namespace game {

class LevelResults final : public engine::WorldSystem {
public:
    struct Result {
        int number = 0;
        std::string name;
        std::int64_t frame = 0;
    };

    explicit LevelResults(engine::World& world);

    [[nodiscard]] const std::vector<Result>& completed() const noexcept { return _completed; }
    // One line per completed level: "level 1 Level01 complete at frame 540".
    [[nodiscard]] std::vector<std::string> Lines() const;

private:
    void EndFrame();

    engine::World& _world;
    std::int64_t _firstFrame;
    engine::Handle<MorvanePuzzle::Manager> _manager;
    const void* _endedLevel = nullptr;
    std::vector<Result> _completed;
};

}  // namespace game
