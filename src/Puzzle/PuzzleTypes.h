#pragma once
namespace MorvanePuzzle {
// Registers the puzzle's component types, its physics layers and the ".level" loader.
void RegisterPuzzleTypes();
}  // namespace MorvanePuzzle
