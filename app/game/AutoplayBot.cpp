#include "app/game/AutoplayBot.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/navigation/NavigationAgent.h"
#include "sdk/mediation/MediationSdk.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Morvane.h"
#include "src/Puzzle/Mover.h"

namespace game {
namespace {

constexpr int kPointerId = 1;
// A brisk finger: a piece is carried to its cell in a fifth of a second.
constexpr int kDragFrames = 12;

std::string LevelText(const std::string& name) {
    const std::string fileName = "Levels/" + name + ".level";
    std::ifstream in(
        engine::ResolveInsideFolder(engine::Resources::Root(), fileName, fileName.c_str()),
        std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

engine::Vec2 ToScreen(engine::Vec3 world) {
    const engine::Vec3 screen = engine::Camera::Main()->WorldToScreenPoint(world);
    return {screen.x, screen.y};
}

// What keeps `level` from being won, in words: how many pieces lie placed and where each walker
// that has not arrived stands.
std::string WhyNotWon(const MorvanePuzzle::Level& level) {
    const auto& pieces = level.morvanes();
    const auto placed = std::count_if(pieces.begin(), pieces.end(),
                                      [](const auto& piece) { return piece->isPlace(); });
    std::string why = engine::Str(placed, " of ", pieces.size(), " pieces placed");
    for (const auto& walker : level.movers()) {
        if (walker->isComplete()) continue;
        const auto* agent = walker->sceneObject().GetComponent<engine::NavigationAgent>();
        why += engine::Str("; walker '", walker->sceneObject().name(), "' ");
        if (!agent || !agent->enabled()) {
            why += "never set off";
        } else if (agent->pathPending()) {
            why += "is still looking for a way to its goal";
        } else if (!agent->hasPath() || agent->isPathPartial()) {
            why += "finds no way to its goal";
        } else {
            char left[32];
            std::snprintf(left, sizeof left, "%.1f",
                          static_cast<double>(agent->remainingDistance()));
            why += engine::Str("is still walking, ", left, " units from its goal");
        }
    }
    return why;
}

}  // namespace

AutoplayBot::AutoplayBot(engine::World& world, MorvanePuzzle::Manager& manager,
                         engine::ScriptedInputSource& input)
    : _world(world), _manager(manager), _input(input) {}

void AutoplayBot::StartLevel(MorvanePuzzle::Level& level) {
    _currentLevel = &level;
    _levelOver = false;
    _plan.clear();
    _nextStep = 0;
    _levelStartFrame = _world.time().frameCount;
    _levelStartTime = _world.time().time;
    _levelName = level.sceneObject().name();
    const MorvanePuzzle::LevelBoard board =
        MorvanePuzzle::ParseLevelBoard(LevelText(_levelName), _levelName);
    const MorvanePuzzle::BoardSolver solver(board);
    const MorvanePuzzle::SolverReport report = solver.Solve();
    using MorvanePuzzle::SolverVerdict;
    if (report.verdict == SolverVerdict::TooLargeToCheck) {
        // The bot plays only what the solver can answer; the level checker refuses such a level.
        _failure =
            engine::Str("level '", _levelName, "' is too large for the solver to check (",
                        report.placementsTried, " placements tried); the bot cannot play it");
        return;
    }
    if (!report.solution) {
        _failure = "level '" + _levelName + "' has no solution";
        return;
    }
    if (report.verdict == SolverVerdict::SolvableWithoutPieces) {
        // Walkers set off when a piece lands: any piece anywhere it fits starts them.
        for (int piece = 0; piece < static_cast<int>(board.pieceMaps.size()) && _plan.empty();
             ++piece) {
            if (!solver.CandidateOrigins(piece).empty())
                _plan.emplace_back(piece, solver.CandidateOrigins(piece).front());
        }
        if (_plan.empty())
            _failure = "level '" + _levelName +
                       "' needs no piece, and no piece fits to set the walkers off";
        return;
    }
    for (std::size_t i = 0; i < report.solution->placements.size(); ++i) {
        if (report.solution->placements[i])
            _plan.emplace_back(static_cast<int>(i), *report.solution->placements[i]);
    }
}

void AutoplayBot::DragNextPiece(MorvanePuzzle::Level& level) {
    const auto [index, origin] = _plan[_nextStep++];
    MorvanePuzzle::Morvane& piece = *level.morvanes().at(static_cast<std::size_t>(index));
    // Grab the piece by its first cell, and let go where that cell's target lies on the drag
    // surface: the level keeps the grab offset, so the piece's origin lands on `origin`.
    const engine::Vec3 grab = piece.floors().front()->transform().position();
    const engine::Vec3 offset = grab - piece.transform().position();
    const engine::Vec3 target{static_cast<float>(origin.x) + offset.x, 0,
                              static_cast<float>(origin.y) + offset.z};
    _input.Drag(kPointerId, ToScreen(grab), ToScreen(target), kDragFrames).Wait(2);
}

void AutoplayBot::CloseInterstitial() {
    auto* ads = _world.FindSystem<sdk::mediation::MediationSdk>();
    if (!ads || !ads->isShowingInterstitial() || ads->closeCountdown() > 0 || !_input.idle())
        return;
    const engine::Vec2 screen{engine::Screen::width(), engine::Screen::height()};
    _input.Tap(kPointerId, sdk::mediation::MediationSdk::CloseButtonArea(screen).center()).Wait(2);
}

bool AutoplayBot::Update() {
    if (!_failure.empty()) return false;
    CloseInterstitial();
    auto* level = dynamic_cast<MorvanePuzzle::Level*>(_manager.currentLevel());
    if (!level) {
        // Unscaled: a paused game must not hide a level flow that never shows a level.
        const double now = _world.time().unscaledTime;
        if (_noLevelSince < 0) _noLevelSince = now;
        if (now - _noLevelSince <= kNoLevelTimeoutSeconds) return true;
        _failure = engine::Str("no level was shown within ", kNoLevelTimeoutSeconds,
                               " s (the errors above say why)");
        return false;
    }
    _noLevelSince = -1;
    if (level != _currentLevel) {
        StartLevel(*level);
        if (!_failure.empty()) return false;
    }
    using State = Olvarn::Prototype::Manager::State;
    if (!_levelOver && _manager.state() == State::GameOver) {
        _levelOver = true;
        _completed.push_back({_manager.levelCompleteCount() + 1, _levelName,
                              _world.time().frameCount - _levelStartFrame,
                              _world.time().time - _levelStartTime});
        return true;
    }
    if (_levelOver) return true;
    if (_world.time().time - _levelStartTime > kLevelTimeoutSeconds) {
        _failure = engine::Str("level '", _levelName, "' was not won within ", kLevelTimeoutSeconds,
                               " s of game time: ", WhyNotWon(*level));
        return false;
    }
    // While an ad covers the game no pointer reaches it: the bot waits as a player would.
    const bool covered = _world.System<engine::PointerSystem>().covered();
    if (_manager.state() == State::Game && !covered && _input.idle() && _nextStep < _plan.size())
        DragNextPiece(*level);
    return true;
}

}  // namespace game
