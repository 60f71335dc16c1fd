/*
 * Asks the manager to retry when a press ends as a click candidate.
 */
#include "src/Puzzle/RetryButton.h"

#include "engine/input/PointerEventData.h"
#include "src/Puzzle/Manager.h"

namespace MorvanePuzzle {

void RetryButton::OnPointerUp(engine::PointerEventData& pointer) {
    if (pointer.clickCandidate()) _manager->Retry();
}

}  // namespace MorvanePuzzle
