#pragma once
// Plays the puzzle through the same pointer input a finger gives: for each level it asks the
// solver where the pieces go, then presses on a piece, drags it in steps and releases it over
// its cell, one piece after another. While an ad covers the game it waits, and once the ad's
// close button shows it taps it, as a player would.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/Puzzle/BoardSolver.h"

namespace engine {
class ScriptedInputSource;
class World;
}  // namespace engine

namespace MorvanePuzzle {
class Level;
class Manager;
}  // namespace MorvanePuzzle

namespace game {

class AutoplayBot {
public:
    struct LevelRecord {
        int number = 0;  // the level number shown to the player
        std::string name;
        std::int64_t frames = 0;
        double gameSeconds = 0;
    };
    // A level not won within this much game time fails the run, saying what keeps it from being
    // won.
    static constexpr double kLevelTimeoutSeconds = 120;
    // A run in which no level is shown for this long (unscaled seconds) fails.
    static constexpr double kNoLevelTimeoutSeconds = 10;

    AutoplayBot(engine::World& world, MorvanePuzzle::Manager& manager,
                engine::ScriptedInputSource& input);

    // Call once after every frame. Returns false once the bot has failed (see failure()).
    bool Update();
    [[nodiscard]] const std::vector<LevelRecord>& completed() const noexcept { return _completed; }
    [[nodiscard]] const std::string& failure() const noexcept { return _failure; }

private:
    void StartLevel(MorvanePuzzle::Level& level);
    void DragNextPiece(MorvanePuzzle::Level& level);
    // Taps the shown interstitial's close button once it is there.
    void CloseInterstitial();

    engine::World& _world;
    MorvanePuzzle::Manager& _manager;
    engine::ScriptedInputSource& _input;
    const void* _currentLevel = nullptr;
    std::vector<std::pair<int, engine::IVec2>> _plan;  // piece index, target origin
    std::size_t _nextStep = 0;
    std::int64_t _levelStartFrame = 0;
    double _levelStartTime = 0;
    double _noLevelSince = -1;  // unscaled time since which no level is shown, or -1
    bool _levelOver = false;
    std::string _levelName;
    std::string _failure;
    std::vector<LevelRecord> _completed;
};

}  // namespace game
