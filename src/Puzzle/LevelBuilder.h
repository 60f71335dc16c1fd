#pragma once
// Turns a parsed level text into a level template: the board's cells with their colliders and
// looks, the drag surface, walkers and goals from their templates, and the level component with
// its cell maps. Built in the template store, where no hooks run.
#include <string>

#include "engine/core/Fwd.h"
#include "src/Puzzle/LevelBoard.h"

namespace MorvanePuzzle {

class LevelBuilder {
public:
    // Resource paths of the parts a level is made of.
    static constexpr const char* kPieceTemplate = "Puzzle/Morvane";
    static constexpr const char* kMoverTemplate = "Puzzle/Mover";
    static constexpr const char* kGoalTemplate = "Puzzle/Goal";

    // The level's root object in the template store. InvalidOperationError naming the part when
    // a part's template cannot be loaded or lacks a component the level uses (the piece's Morvane,
    // the walker's Mover and NavigationAgent, the goal's Goal).
    static engine::SceneObject& Build(engine::World& world, const LevelBoard& board,
                                      const std::string& name);

    // Registers the ".level" resource loader, so "Levels/Level01" loads as a level template.
    static void RegisterLoader();
};

}  // namespace MorvanePuzzle
