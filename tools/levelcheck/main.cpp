// Level checker: every shipped level must parse, be solvable on the board's grid, need its
// pieces, and be won in the game itself: the solution is replayed headless through the same
// pointer input, fit test and navigation the game uses.
// Usage: levelcheck   (checks assets/Resources/Levels)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game/AutoplayBot.h"
#include "app/game/GameSession.h"
#include "engine/assets/Resources.h"
#include "engine/assets/StoredSettings.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "src/Puzzle/LevelAssessment.h"
#include "src/Puzzle/LevelBoard.h"
#include "src/Puzzle/Manager.h"

namespace fs = std::filesystem;
using namespace MorvanePuzzle;

namespace {

// How much easier than the level two places before it a level may be (in difficulty points):
// the difficulty rises over the list, with room for a breather between two harder levels.
constexpr double kEasierMargin = 10;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An empty string when the level's board is good, else the reason; `assessment` is filled either
// way.
std::string Check(const fs::path& path, LevelAssessment& assessment) {
    try {
        assessment = AssessLevel(ParseLevelBoard(ReadFile(path), path.filename().string()));
        return assessment.problem;
    } catch (const LevelFormatError& error) {
        return std::string("malformed: ") + error.what();
    }
}

// Plays the level named `name` with the bot, starting the game at its place in the game's own
// list (which leaves out the files that do not load); an empty string when it was won.
std::string Replay(const std::string& name, const fs::path& dataDirectory, std::string& summary) {
    engine::StoredSettings::SetDataDirectory(dataDirectory);
    engine::StoredSettings::DeleteAll();
    engine::HostOptions options;
    options.headless = true;
    options.seed = 1;
    game::GameSession session(options);
    MorvanePuzzle::Manager& manager = session.manager();
    std::int32_t index = 0;
    while (index < manager.LevelCount()) {
        // One that does not build leaves the list: the next stands at the same place.
        const auto* level = manager.LevelTemplate(index);
        if (level && level->sceneObject().name() == name) break;
        if (level) ++index;
    }
    if (index == manager.LevelCount()) return "the game does not list it";
    // Read by the manager on its first frame.
    engine::StoredSettings::SetInt("PrototypeLevelIndex", index);
    engine::StoredSettings::Flush();
    engine::HeadlessHost host(session.world(), options);
    auto source = std::make_unique<engine::ScriptedInputSource>();
    engine::ScriptedInputSource& input = *source;
    session.world().System<engine::InputSystem>().SetSource(std::move(source));
    game::AutoplayBot bot(session.world(), session.manager(), input);
    host.RunUntil([&] { return !bot.Update() || !bot.completed().empty(); }, 60 * 200);
    if (!bot.failure().empty()) return "lost in the game: " + bot.failure();
    if (bot.completed().empty()) return "lost in the game: no end within 200 s";
    if (bot.completed().front().name != name)
        return "the game played '" + bot.completed().front().name + "' instead";
    char won[64];
    std::snprintf(won, sizeof won, ", won in the game in %.2f s",
                  bot.completed().front().gameSeconds);
    summary += won;
    return {};
}

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: levelcheck   (checks assets/Resources/Levels)\n");
        return 2;
    }
    const fs::path dir = engine::Resources::Root() / "Levels";
    const fs::path data = fs::temp_directory_path() / ("levelcheck-" + std::to_string(::getpid()));
    std::vector<fs::path> levels;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().extension() == ".level") levels.push_back(entry.path());
    }
    if (error || levels.empty()) {
        std::fprintf(stderr, "levelcheck: no level files (*.level) in %s\n", dir.c_str());
        return 2;
    }
    std::sort(levels.begin(), levels.end());
    game::GameSession::RegisterTypes();
    int failures = 0;
    std::vector<double> difficulties;  // of the levels whose board passed, in order
    for (std::size_t i = 0; i < levels.size(); ++i) {
        LevelAssessment assessment;
        std::string problem = Check(levels[i], assessment);
        std::string summary = assessment.Describe();
        if (problem.empty() && difficulties.size() >= 2 &&
            assessment.difficulty < difficulties[difficulties.size() - 2] - kEasierMargin) {
            char why[160];
            std::snprintf(
                why, sizeof why,
                "easier than two levels before (difficulty %.1f against %.1f, by more than %.0f)",
                assessment.difficulty, difficulties[difficulties.size() - 2], kEasierMargin);
            problem = why;
        }
        if (problem.empty()) difficulties.push_back(assessment.difficulty);
        if (problem.empty()) problem = Replay(levels[i].stem().string(), data, summary);
        std::printf("[%zu/%zu] %s: %s\n", i + 1, levels.size(), levels[i].filename().c_str(),
                    problem.empty() ? ("ok, " + summary).c_str() : ("FAILED, " + problem).c_str());
        std::fflush(stdout);
        if (!problem.empty()) ++failures;
    }
    std::error_code ignored;
    fs::remove_all(data, ignored);
    std::printf("%zu levels, %d passed, %d failed\n", levels.size(),
                static_cast<int>(levels.size()) - failures, failures);
    return failures == 0 ? 0 : 1;
}
