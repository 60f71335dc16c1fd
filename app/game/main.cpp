// The game: in a window by default, headless with --headless. --autoplay lets the bot play the
// levels through scripted pointer input (visibly in a window), printing a line per level.
// --record-input FILE records the run; --replay FILE plays a recorded one back and checks it.
// --edit LevelNN opens the level editor on a level (a new name makes a new level).
// --scene showcase opens the toolkit's showcase instead (--page N picks its first page; with
// --autoplay the bot turns every page by tapping its "next" button).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/game/AutoplayBot.h"
#include "app/game/GameSession.h"
#include "app/game/LevelEditor.h"
#include "app/game/RunRecording.h"
#include "app/showcase/ShowcaseBot.h"
#include "app/showcase/ShowcasePages.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/WindowHost.h"
#include "engine/render/RenderSystem.h"
#include "src/Puzzle/Manager.h"

namespace {

// When the program started (before main, once its libraries are loaded): start-up is measured
// from here.
const auto gLaunched = std::chrono::steady_clock::now();

// Logs "first level frame shown after N ms" once the first frame with a level in it is on the
// screen: start-up as the player sees it (scripts/startup-time reads the line).
void ReportFirstLevelFrame(engine::WindowHost& host, game::GameSession& session) {
    host.SetFrameShownListener([&session, shown = false](std::int64_t) mutable {
        if (shown || !session.manager().currentLevel()) return;
        shown = true;
        const auto elapsed = std::chrono::steady_clock::now() - gLaunched;
        engine::LogInfo(engine::Str(
            "first level frame shown after ",
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), " ms"));
    });
}

// Lets the bot play `options.levelBudget` levels (default: every level once) on `host`.
template <class Host>
int Autoplay(Host& host, game::GameSession& session, const engine::HostOptions& options) {
    engine::World& world = session.world();
    MorvanePuzzle::Manager& manager = session.manager();
    // In a window the bot's script gives the pointers; the window's events and keys still count.
    game::AutoplayBot bot(world, manager, host.UseScriptedPointers());
    const std::size_t levels = options.levelBudget >= 0
                                   ? static_cast<std::size_t>(options.levelBudget)
                                   : static_cast<std::size_t>(manager.LevelCount());
    const auto wallStart = std::chrono::steady_clock::now();
    std::size_t reported = 0;
    while (bot.completed().size() < levels) {
        if (host.quitRequested()) {
            std::printf("autoplay: stopped after %zu of %zu levels: the window was closed\n",
                        bot.completed().size(), levels);
            return 0;
        }
        if (options.frameBudget >= 0 && host.framesRun() >= options.frameBudget) break;
        host.RunFrame();
        if (!bot.Update()) {
            std::fprintf(stderr, "morvane: autoplay failed: %s\n", bot.failure().c_str());
            return 1;
        }
        for (; reported < bot.completed().size(); ++reported) {
            const auto& record = bot.completed()[reported];
            std::printf("[%zu/%zu] level %d (%s): %lld frames, %.2f s of game time\n", reported + 1,
                        levels, record.number, record.name.c_str(),
                        static_cast<long long>(record.frames), record.gameSeconds);
            std::fflush(stdout);
        }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("autoplay: %zu of %zu levels in %lld frames, %.1f s of game time, %.2f s wall\n",
                bot.completed().size(), levels, static_cast<long long>(host.framesRun()),
                world.time().time, wall);
    if (bot.completed().size() < levels) {
        std::fprintf(stderr, "morvane: the frame budget ran out after %zu of %zu levels\n",
                     bot.completed().size(), levels);
        return 1;
    }
    return 0;
}

// Frames a showcase page is shown for before the bot turns it.
constexpr int kShowcaseFramesPerPage = 150;

// Runs the showcase: from --page, for the frame budget (default: 600 frames headless, until the
// window closes otherwise); with --autoplay every page once, turned by taps on "next".
template <class Host>
int RunShowcase(Host& host, game::GameSession& session, const engine::HostOptions& options,
                bool untilClosed) {
    engine::World& world = session.world();
    // Looked up again after a scene reload (the debug page's reload key) replaced them.
    engine::Handle<Showcase::ShowcasePages> current;
    auto pagesNow = [&world, &current]() -> Showcase::ShowcasePages& {
        if (!current.IsAlive()) {
            auto* found = world.FindObjectOfType<Showcase::ShowcasePages>(true);
            if (!found) throw engine::InvalidOperationError("the scene has no showcase pages");
            current = engine::Handle<Showcase::ShowcasePages>(found);
        }
        return *current;
    };
    std::optional<Showcase::ShowcaseBot> bot;
    if (options.autoplay) bot.emplace(world, host.UseScriptedPointers());
    if (options.page > pagesNow().pageCount()) {
        std::fprintf(stderr, "morvane: --page %d: the showcase has %d pages\n", options.page,
                     pagesNow().pageCount());
        return 2;
    }
    if (options.page > 0) pagesNow().Show(options.page - 1);
    auto report = [&pagesNow] {
        Showcase::ShowcasePages& pages = pagesNow();
        std::printf("[%d/%d] %s\n", pages.pageIndex() + 1, pages.pageCount(),
                    pages.page(pages.pageIndex()).name().c_str());
        std::fflush(stdout);
    };
    report();
    const int budget = options.frameBudget >= 0 ? options.frameBudget
                                                : (untilClosed || options.autoplay ? -1 : 600);
    int shown = 1;
    int onPage = 0;
    while (budget < 0 || host.framesRun() < budget) {
        if constexpr (requires { host.quitRequested(); }) {
            if (host.quitRequested()) break;
        }
        const int before = pagesNow().pageIndex();
        host.RunFrame();
        const bool reloaded = !current.IsAlive();
        if (reloaded || pagesNow().pageIndex() != before) {
            report();
            ++shown;
            onPage = 0;
        }
        if (options.autoplay && ++onPage == kShowcaseFramesPerPage) {
            if (shown == pagesNow().pageCount()) break;
            bot->Tap(1);
        }
    }
    std::printf("showcase: %d of %d pages shown in %lld frames\n", shown, pagesNow().pageCount(),
                static_cast<long long>(host.framesRun()));
    if (!options.screenshotPath.empty())
        world.System<engine::RenderSystem>().SaveScreenshot(options.screenshotPath);
    return options.autoplay && shown < pagesNow().pageCount() ? 1 : 0;
}

// The option that needs a window (what it asks for are pixels, which a headless run never draws),
// or nullptr. Such a run is refused headless rather than quietly done without it.
const char* WindowOnlyOption(const engine::HostOptions& options) {
    if (!options.recordPath.empty()) return "--record";
    if (!options.screenshotPath.empty()) return "--screenshot";
    return nullptr;
}

int RefuseHeadless(const char* option) {
    std::fprintf(
        stderr,
        "morvane: %s needs a window (a headless run draws no pixels); run under xvfb-run -a\n",
        option);
    return 1;
}

// The options of an edit session, in a fresh data directory of its own, removed at the end.
struct EditSession {
    explicit EditSession(const engine::HostOptions& given) : options(given) {
        options.dataDirectory = (std::filesystem::temp_directory_path() /
                                 ("morvane-edit-" + std::to_string(::getpid())))
                                    .string();
        options.fresh = true;
    }
    ~EditSession() {
        std::error_code ignored;
        std::filesystem::remove_all(options.dataDirectory, ignored);
    }
    engine::HostOptions options;
};

int RunHeadless(const engine::HostOptions& options) {
    if (const char* option = WindowOnlyOption(options)) return RefuseHeadless(option);
    // Nobody listens to the game without a window.
    game::GameSession session(options, game::GameSession::Start::Unheard);
    engine::HeadlessHost host(session.world(), options);
    if (session.sceneIndex() != 0) return RunShowcase(host, session, options, false);
    if (!options.editLevel.empty()) {
        game::LevelEditor::OpenIn(session.world(), options.editLevel);
        host.RunFrames(options.frameBudget >= 0 ? options.frameBudget : 600);
        return 0;
    }
    game::RunRecording inputRecording(session, options);
    if (options.autoplay) {
        const int result = Autoplay(host, session, options);
        inputRecording.Finish();
        return result;
    }
    host.RunFrames(options.frameBudget >= 0 ? options.frameBudget : 600);
    inputRecording.Finish();
    if (!session.manager().currentLevel()) {
        std::fprintf(stderr,
                     "morvane: no level was shown in %lld frames (the errors above say why)\n",
                     static_cast<long long>(host.framesRun()));
        return 1;
    }
    std::printf("headless: %lld frames, %.2f s of game time, level %d\n",
                static_cast<long long>(host.framesRun()), session.world().time().time,
                session.manager().levelCompleteCount() + 1);
    return 0;
}

int RunWindowed(const engine::HostOptions& options) {
    game::GameSession session(options, game::GameSession::Start::WorldOnly);
    engine::WindowHost host(session.world(), options);
    session.LoadScene();
    if (session.sceneIndex() != 0) return RunShowcase(host, session, options, true);
    if (!options.editLevel.empty()) {
        game::LevelEditor::OpenIn(session.world(), options.editLevel);
        host.Run();
        if (!options.screenshotPath.empty())
            session.world().System<engine::RenderSystem>().SaveScreenshot(options.screenshotPath);
        return 0;
    }
    ReportFirstLevelFrame(host, session);
    game::RunRecording inputRecording(session, options);
    if (!options.autoplay) {
        host.Run();
        inputRecording.Finish();
        return 0;
    }
    const int result = Autoplay(host, session, options);
    inputRecording.Finish();
    if (!options.screenshotPath.empty())
        session.world().System<engine::RenderSystem>().SaveScreenshot(options.screenshotPath);
    host.FinishRecording();
    return result;
}

int RunReplay(const engine::HostOptions& given) {
    game::Replay replay(given);
    const engine::HostOptions& options = replay.options();
    if (!options.headless) {
        try {
            game::GameSession session(options, game::GameSession::Start::WorldOnly);
            engine::WindowHost host(session.world(), options, replay.windowSettings());
            session.LoadScene();
            const int result = replay.Play(
                session, {.install = [&](auto source) { host.UsePointerSource(std::move(source)); },
                          .runFrame =
                              [&](float delta) {
                                  host.RunFrame(delta);
                                  return !host.quitRequested();
                              },
                          .followScreen = false});
            if (!options.screenshotPath.empty()) {
                session.world().System<engine::RenderSystem>().SaveScreenshot(
                    options.screenshotPath);
            }
            return result;
        } catch (const engine::InvalidOperationError& error) {
            std::fprintf(stderr, "morvane: no window (%s); replaying headless\n", error.what());
        }
    }
    if (const char* option = WindowOnlyOption(options)) return RefuseHeadless(option);
    // Nobody listens to the game without a window.
    game::GameSession session(options, game::GameSession::Start::Unheard);
    engine::HeadlessHost host(session.world(), options);
    return replay.Play(session, {.install =
                                     [&](auto source) {
                                         session.world().System<engine::InputSystem>().SetSource(
                                             std::move(source));
                                     },
                                 .runFrame =
                                     [&](float delta) {
                                         host.RunFrame(delta);
                                         return true;
                                     },
                                 .followScreen = true});
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const engine::HostOptions options =
            engine::ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::printf("usage: morvane [options]\n%s", engine::HostUsage().c_str());
            return 0;
        }
        if (!options.rest.empty()) {
            std::fprintf(stderr, "morvane: unknown option '%s'\n%s", options.rest.front().c_str(),
                         engine::HostUsage().c_str());
            return 2;
        }
        if (!options.replayPath.empty()) return RunReplay(options);
        if (!options.editLevel.empty() && options.dataDirectory.empty()) {
            // Playing a level from the editor must not touch the player's stored progress.
            EditSession edit(options);
            return edit.options.headless ? RunHeadless(edit.options) : RunWindowed(edit.options);
        }
        if (options.headless) return RunHeadless(options);
        // A recording or a screenshot is what the window shows: no window, no fallback.
        if (WindowOnlyOption(options)) return RunWindowed(options);
        try {
            return RunWindowed(options);
        } catch (const engine::InvalidOperationError& error) {
            std::fprintf(stderr, "morvane: no window (%s); running headless\n", error.what());
            return RunHeadless(options);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvane: %s\n", error.what());
        return 1;
    }
}
