#pragma once
#include "src/Puzzle/Fwd.h"
// What happens in a level, for components that follow play without taking part in it (the
// game's sound). A level finds every active component that implements this when it starts.
namespace MorvanePuzzle {

class LevelEvents {
public:
    virtual ~LevelEvents() = default;
    virtual void OnLevelStarted(Level& level) = 0;
    // A pointer took hold of a piece.
    virtual void OnPiecePicked(Morvane& piece) = 0;
    // A dropped piece fitted and was placed.
    virtual void OnPiecePlaced(Morvane& piece) = 0;
    // A dropped piece did not fit and glides back to its slot.
    virtual void OnPieceReturned(Morvane& piece) = 0;
    virtual void OnWalkerArrived(Mover& walker) = 0;
    // The last walker arrived.
    virtual void OnLevelCompleted(Level& level) = 0;
};

}  // namespace MorvanePuzzle
