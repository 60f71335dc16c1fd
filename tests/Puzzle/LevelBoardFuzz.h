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

// Solves a level file that reads: every candidate origin rests on gap cells, and a solution found
// lets every walker arrive with pieces on their candidates. Boards whose search is larger than
// the fuzzer can explore quickly are skipped. Returns "" or the broken rule.
[[nodiscard]] std::string FuzzBoardSolver(std::string_view input);

}  // namespace level_test
