// The windowed host under a display (Xvfb in CI; skipped where no window can be opened).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/host/WindowHost.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/FrameCounter.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

using testing_support::FrameCounter;

// A host with a hidden window, or nullptr and the reason where no window can be opened here.
std::unique_ptr<WindowHost> HiddenHost(World& world, const HostOptions& options,
                                       std::string& whyNot) {
    try {
        return std::make_unique<WindowHost>(world, options,
                                            WindowHostSettings{.vsync = false, .visible = false});
    } catch (const InvalidOperationError& error) {
        whyNot = error.what();
        return nullptr;
    }
}

}  // namespace

TEST(WindowHost, RunsItsFrameBudgetShowsFramesAndWritesTheScreenshot) {
    testing_support::TempDirectory directory;
    World world;
    HostOptions options;
    options.frameBudget = 3;
    options.screenshotPath = (directory.path() / "shot.png").string();
    std::string whyNot;
    std::unique_ptr<WindowHost> host = HiddenHost(world, options, whyNot);
    if (!host) GTEST_SKIP() << whyNot;
    EXPECT_STREQ(world.System<RenderSystem>().backend().name(), "opengl");
    const IVec2 size = host->backend().targetSize();
    EXPECT_EQ(Screen::width(), size.x);
    EXPECT_EQ(Screen::height(), size.y);
    EXPECT_GT(size.y, size.x) << "portrait";

    auto& camera = world.CreateObject("Camera").AddComponent<Camera>();
    camera.SetClearColor({0, 1, 0, 1});
    auto& probe = world.CreateObject("Probe").AddComponent<FrameCounter>();
    std::vector<FramePhase> phases;
    for (int p = 0; p < static_cast<int>(FramePhase::Count); ++p) {
        world.AddFrameStep(static_cast<FramePhase>(p),
                           [&phases, p] { phases.push_back(static_cast<FramePhase>(p)); });
    }
    EXPECT_EQ(host->Run(), 3);
    EXPECT_EQ(probe.frames, 3);
    ASSERT_EQ(phases.size(), 3u * static_cast<std::size_t>(FramePhase::Count));
    for (std::size_t i = 0; i < phases.size(); ++i) {
        EXPECT_EQ(phases[i],
                  static_cast<FramePhase>(i % static_cast<std::size_t>(FramePhase::Count)))
            << "the window host runs the world's phases in order, as the headless host does";
    }
    EXPECT_EQ(world.System<RenderSystem>().framesRendered(), 3);
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "shot.png"));

    // A quit request (the window's close button) ends the run before the budget.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(host->Run(), 1);
    EXPECT_TRUE(host->quitRequested());
    host->Shutdown();
    host.reset();
    Screen::Reset();
}

TEST(WindowHost, PlaysThroughTheOutputDeviceOpenedBeforeTheScene) {
    // OpenAL Soft's silent driver, read when the library first starts (below): a device that
    // opens on any machine.
    setenv("ALSOFT_DRIVERS", "null", 1);
    World world;
    std::string whyNot;
    std::unique_ptr<WindowHost> host = HiddenHost(world, HostOptions{}, whyNot);
    if (!host) GTEST_SKIP() << whyNot;
    AudioSystem* audio = world.FindSystem<AudioSystem>();
    ASSERT_NE(audio, nullptr) << "the host opens the audio output itself";
    EXPECT_EQ(audio->output(), AudioOutput::Device);
    EXPECT_EQ(AudioSystem::defaultOutput(), AudioOutput::Memory)
        << "other worlds still mix into memory";
    host->RunFrame();
    EXPECT_TRUE(audio->lastMix().empty()) << "the device mixes on its own clock";
    host->Shutdown();
    host.reset();
    Screen::Reset();
}

TEST(WindowHost, OutlivesTheWindowsInputSourceBeingReplaced) {
    World world;
    std::string whyNot;
    std::unique_ptr<WindowHost> host = HiddenHost(world, HostOptions{}, whyNot);
    if (!host) GTEST_SKIP() << whyNot;
    // Game code may give the input system a source of its own; the window's is released.
    world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>());
    host->RunFrame();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    host->RunFrame();
    EXPECT_FALSE(host->quitRequested()) << "no window source is left to have seen it";
    EXPECT_THROW(host->UseScriptedPointers(), InvalidOperationError);
    SDL_FlushEvent(SDL_QUIT);
    host->Shutdown();
    host.reset();
    Screen::Reset();
}

// --window 900x500 --safe-insets 0,40,20,40: a landscape phone's screen, exactly that size
// whatever the display, with its covered edges handed to the Screen.
TEST(WindowHost, OpensTheWindowSizeAndSafeInsetsTheOptionsName) {
    World world;
    const HostOptions options =
        ParseHostOptions({"--window", "900x500", "--safe-insets", "0,40,20,40"});
    std::string whyNot;
    std::unique_ptr<WindowHost> host = HiddenHost(world, options, whyNot);
    if (!host) GTEST_SKIP() << whyNot;
    EXPECT_EQ(host->backend().targetSize(), (IVec2{900, 500}));
    EXPECT_EQ(Screen::safeArea(), (Rect{40, 20, 820, 480}));
    host->Shutdown();
    host.reset();
    Screen::Reset();
}
