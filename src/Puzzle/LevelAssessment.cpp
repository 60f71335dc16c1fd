/*
 * Runs the board solver once, turns its verdict into a reason for refusal or none, and condenses
 * the result into one difficulty number. AssessLevel fills the piece, decoy and colour counts
 * first, since Difficulty takes them as arguments; Describe later formats the stored values
 * without solving again.
 */
#include "src/Puzzle/LevelAssessment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MorvanePuzzle {

// Two pieces, one decoy, two colours, 63 placements and 4 solutions give 20 + 6 + 8 + 24 - 8 = 50.
// The added 1 and the floor of 1 keep both logarithms defined when nothing was tried or found.
double Difficulty(int piecesUsed, int decoys, int colours, std::int64_t placementsTried,
                  int solutions) {
    return 10.0 * piecesUsed + 6.0 * decoys + 8.0 * std::max(0, colours - 1) +
           4.0 * std::log2(1.0 + static_cast<double>(placementsTried)) -
           4.0 * std::log2(static_cast<double>(std::max(1, solutions)));
}

LevelAssessment AssessLevel(const LevelBoard& board) {
    LevelAssessment assessment;
    assessment.report = BoardSolver(board).Solve(LevelAssessment::kSolutionLimit);
    const SolverReport& report = assessment.report;
    switch (report.verdict) {
        case SolverVerdict::Solvable:
            break;
        case SolverVerdict::SolvableWithoutPieces:
            assessment.problem = "solvable without placing any piece";
            break;
        case SolverVerdict::Unsolvable:
            assessment.problem =
                "unsolvable: no placement of its pieces lets every walker reach its goal";
            break;
        case SolverVerdict::TooLargeToCheck:
            assessment.problem = "too large to check: the solver gave up after " +
                                 std::to_string(report.placementsTried) + " placements";
            break;
    }
    // Walkers sharing a code count once: codes 0, 0 and 3 make two colours.
    std::vector<int> codes;
    for (const BoardMarker& walker : board.walkers) {
        if (std::find(codes.begin(), codes.end(), walker.code) == codes.end())
            codes.push_back(walker.code);
    }
    assessment.colours = static_cast<int>(codes.size());
    // Without a solution both counts stay 0 and add nothing to the difficulty.
    if (report.solution) {
        assessment.piecesUsed = report.solution->placedCount();
        assessment.decoys = static_cast<int>(board.pieceMaps.size()) - assessment.piecesUsed;
    }
    assessment.difficulty = Difficulty(assessment.piecesUsed, assessment.decoys, assessment.colours,
                                       report.placementsTried, report.solutionCount);
    return assessment;
}

std::string LevelAssessment::Describe() const {
    const int pieces = piecesUsed + decoys;
    char text[200];
    // A plus sign after the solution count marks a search that was not exhaustive, so more may
    // exist.
    std::snprintf(text, sizeof text,
                  "difficulty %.1f: %d of %d piece%s, %d decoy%s, %d colour%s, %lld placements "
                  "tried, %d%s solution%s",
                  difficulty, piecesUsed, pieces, pieces == 1 ? "" : "s", decoys,
                  decoys == 1 ? "" : "s", colours, colours == 1 ? "" : "s",
                  static_cast<long long>(report.placementsTried), report.solutionCount,
                  report.exhaustive ? "" : "+", report.solutionCount == 1 ? "" : "s");
    return text;
}

}  // namespace MorvanePuzzle
