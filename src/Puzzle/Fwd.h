#pragma once
// Declarations of the module's types, for headers that only name them.

namespace MorvanePuzzle {

class Goal;
class Level;
class Manager;
class Morvane;
class Mover;
class PuzzleSound;

}  // namespace MorvanePuzzle
