#pragma once
// Runs a world in a desktop window: an SDL window with the OpenGL back end, portrait at a phone
// resolution scaled to the display, resizable; the mouse and touches feed the pointer system
// through the SDL input source; frames are paced by vsync (or a frame-rate cap where the display
// does not pace them). The frame order is the world's, the same as HeadlessHost's.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/host/HostOptions.h"
#include "engine/input/Fwd.h"
#include "engine/render/Fwd.h"

namespace engine {

class ScreenRecorder;

struct WindowHostSettings {
    std::string title = "Morvane Puzzle";
    // The phone screen the window stands for; the window keeps its aspect and is scaled to fit
    // the display (never above this size).
    int phoneWidth = 1080;
    int phoneHeight = 1920;
    float displayFraction = 0.85f;  // of the display's usable height
    // The smallest window the game's screens are laid out for (pixels): from this size up the
    // game's top-right buttons stay clear of the ads' top-left close button.
    int minimumWidth = 360;
    int minimumHeight = 360;
    bool vsync = true;
    float maxFramesPerSecond = 60.f;  // cap when vsync does not pace frames; 0: none
    bool visible = true;
};

class WindowHost {
public:
    // Opens the window, installs the OpenGL back end, the SDL input source and the screen size,
    // and opens the world's audio on the output device (the memory mix when none opens), so make
    // the host before the first scene.
    // InvalidOperationError says why when no window or context can be made (callers then run
    // headless instead).
    WindowHost(World& world, const HostOptions& options, const WindowHostSettings& settings = {});
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // One frame of the real time elapsed since the last one (or of `delta` seconds, a replay's
    // recorded length), then shows it. While recording (HostOptions::recordPath), a frame without
    // a given length is exactly one video frame of game time, not paced by the clock, and what
    // it shows is handed to the recorder (which may make it wait).
    void RunFrame(std::optional<float> delta = std::nullopt);
    // Writes the rest of the recording and closes the file (Run and the destructor do it too);
    // throws the recorder's error naming the file. Nothing without a recording.
    void FinishRecording();
    [[nodiscard]] bool recording() const noexcept { return _recorder != nullptr; }
    // Runs frames until the window is closed or the frame budget (HostOptions::frameBudget) is
    // spent; writes the screenshot the options ask for after the last frame. Returns the
    // number of frames run.
    std::int64_t Run();
    // Called after each frame is on the screen (once its buffers are swapped), with the number of
    // frames shown so far; replaces the previous listener, an empty one removes it.
    void SetFrameShownListener(std::function<void(std::int64_t framesShown)> listener) {
        _frameShown = std::move(listener);
    }
    // The window was closed or the platform asked the game to quit.
    [[nodiscard]] bool quitRequested() const noexcept;
    // Lets a script (the autoplay bot) give the pointers instead of the mouse and the fingers;
    // the window's own events and the keyboard keep being read. Returns the script.
    // InvalidOperationError once the input system's source was replaced by another.
    ScriptedInputSource& UseScriptedPointers();
    // The same with any source (a replay): it gives the pointers and may report keys too.
    InputSource& UsePointerSource(std::unique_ptr<InputSource> source);
    // Destroys the scene (running destroyed hooks) and the world's systems, the window with
    // them; the host runs no frames afterwards.
    void Shutdown();

    [[nodiscard]] World& world() noexcept { return _world; }
    [[nodiscard]] std::int64_t framesRun() const noexcept { return _framesRun; }
    [[nodiscard]] GlRenderBackend& backend() noexcept { return *_backend; }

private:
    World& _world;
    HostOptions _options;
    WindowHostSettings _settings;
    GlRenderBackend* _backend = nullptr;  // owned by the render system
    SdlInputSource* _input = nullptr;     // owned by the input system while it is its source
    // The window's own source; nullptr once the input system was given another (and this one
    // was released with it).
    [[nodiscard]] SdlInputSource* windowInput() const noexcept;
    std::int64_t _framesRun = 0;
    std::function<void(std::int64_t)> _frameShown;
    double _lastFrameSeconds = 0;
    bool _shownStats = false;
    std::uint32_t _statsScreen = 0;
    void RecordFrame();

    std::unique_ptr<ScreenRecorder> _recorder;
    std::vector<std::uint8_t> _recordPixels;
    double _recordStartSeconds = 0;
    bool _recordingFinished = false;
};

}  // namespace engine
