/*
 * Forwards each moment of play to one haptic call and keeps no state.
 */
#include "src/Puzzle/GameFeedback.h"

#include "src/Kit/Haptics/Vibration.h"

namespace MorvanePuzzle::GameFeedback {

void PiecePlaced() {
    Harlune::Vibration::MediumImpact();
}
void LevelComplete() {
    Harlune::Vibration::Success();
}

}  // namespace MorvanePuzzle::GameFeedback
