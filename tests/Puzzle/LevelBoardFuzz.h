#pragma once
// Fuzz entry points for the level-file reader and the solver, shared by the libFuzzer targets and
// the corpus test that runs in every CI build.
#include <string>
#include <string_view>

namespace level_test {

// Reads `input` as a level file: it is refused with one line "Fuzz.level:<line>: <reason>", or
// gives a board within the documented limits whose walkers and goals stand on its island cells,
// each walker with a goal of its code. Returns "" or the broken rule.
[[nodiscard]] std::string FuzzLevelBoard(std::string_view input);

// Solves a level file that reads, with a small budget: every candidate origin rests on gap cells,
// the verdict agrees with the solutions found, a solution lets every walker arrive with pieces on
// their candidates, and on boards small enough, trying every placement finds the same answer
// with the same fewest pieces. Returns "" or the broken rule.
[[nodiscard]] std::string FuzzBoardSolver(std::string_view input);

}  // namespace level_test
