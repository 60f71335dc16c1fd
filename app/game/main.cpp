// The game. Headless (--headless) it runs without window, GPU or audio device; --autoplay lets
// the bot play every level once through scripted pointer input and prints a line per level.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/game/AutoplayBot.h"
#include "app/game/GameSession.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "src/Puzzle/Manager.h"

namespace {

int RunHeadless(const engine::HostOptions& options) {
    game::GameSession session(options);
    engine::World& world = session.world();
    engine::HeadlessHost host(world, options);
    MorvanePuzzle::Manager& manager = session.manager();

    if (!options.autoplay) {
        host.RunFrames(options.frameBudget >= 0 ? options.frameBudget : 600);
        std::printf("headless: %lld frames, %.2f s of game time, level %d\n",
                    static_cast<long long>(host.framesRun()), world.time().time,
                    manager.levelCompleteCount() + 1);
        return 0;
    }

    auto source = std::make_unique<engine::ScriptedInputSource>();
    engine::ScriptedInputSource& input = *source;
    world.System<engine::InputSystem>().SetSource(std::move(source));
    game::AutoplayBot bot(world, manager, input);
    const std::size_t levels = options.levelBudget >= 0 ? static_cast<std::size_t>(options.levelBudget)
                                                        : manager.levels().size();
    const auto wallStart = std::chrono::steady_clock::now();
    std::size_t reported = 0;
    while (bot.completed().size() < levels) {
        if (options.frameBudget >= 0 && host.framesRun() >= options.frameBudget) break;
        host.RunFrame();
        if (!bot.Update()) {
            std::fprintf(stderr, "morvane: autoplay failed: %s\n", bot.failure().c_str());
            return 1;
        }
        for (; reported < bot.completed().size(); ++reported) {
            const auto& record = bot.completed()[reported];
            std::printf("[%zu/%zu] level %d (%s): %lld frames, %.2f s of game time\n", reported + 1, levels,
                        record.number, record.name.c_str(), static_cast<long long>(record.frames),
                        record.gameSeconds);
            std::fflush(stdout);
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("autoplay: %zu of %zu levels in %lld frames, %.1f s of game time, %.2f s wall\n",
                bot.completed().size(), levels, static_cast<long long>(host.framesRun()), world.time().time, wall);
    return bot.completed().size() == levels ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        engine::HostOptions options = engine::ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (!options.rest.empty()) {
            std::fprintf(stderr, "morvane: unknown option '%s'\n%s\n", options.rest.front().c_str(),
                         engine::HostUsage().c_str());
            return 2;
        }
        return RunHeadless(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvane: %s\n", error.what());
        return 1;
    }
}
