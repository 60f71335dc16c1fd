#pragma once
// The haptic feedback the game plays on its own moments of play.
namespace MorvanePuzzle::GameFeedback {

// A dropped piece snapped onto the board and was placed.
void PiecePlaced();
// Every walker reached its goal.
void LevelComplete();

}  // namespace MorvanePuzzle::GameFeedback
