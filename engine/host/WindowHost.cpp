/*
 * Runs a world in a real window with sound, input and, if asked for, a recording. The constructor
 * opens the render back end before it sets the screen size, input and audio, which build on it.
 * RunFrame steps the world, presents the picture, reports it and then records it; Run repeats that
 * until a quit request or the end of the frame budget. The render and input systems own the back
 * end and the input source, and the host keeps plain pointers to both. Run, Shutdown and the
 * destructor all finish the recording, which happens once.
 */
#include "engine/host/WindowHost.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/capture/ScreenRecorder.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/input/SdlInputSource.h"
#include "engine/inspector/Inspector.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/ImmediateGui.h"

namespace engine {
namespace {

// A steady clock does not jump when the system time is set. Its zero point is arbitrary, so only
// differences between two readings mean anything.
double NowSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

}  // namespace

WindowHost::WindowHost(World& world, const HostOptions& options, const WindowHostSettings& settings)
    : _world(world), _options(options), _settings(settings) {
    if (options.seed) Random::Seed(*options.seed);
    if (!options.recordPath.empty()) {
        // Checked before the window opens, so a bad target fails at once.
        _recorder = std::make_unique<ScreenRecorder>(
            RecordingSettings{.target = options.recordPath,
                              .framesPerSecond = options.recordFramesPerSecond,
                              .width = options.recordWidth,
                              .height = options.recordHeight});
        // Recorded frames follow game time, not the display.
        _settings.vsync = false;
        // Both changes go to the host's own copy. The back end below therefore has to take vsync
        // from _settings, as the settings parameter still holds the caller's value. 0 turns off
        // the wait at the end of RunFrame.
        _settings.maxFramesPerSecond = 0;
    }
    // The back end starts SDL's video (and with it the events the input source reads).
    // --window gives the exact size (a phone's screen for screenshots), else a phone fitted to the
    // display.
    const bool exact = options.windowWidth > 0;
    auto backend = std::make_unique<GlRenderBackend>(
        GlWindowSettings{.title = settings.title,
                         .width = exact ? options.windowWidth : settings.phoneWidth,
                         .height = exact ? options.windowHeight : settings.phoneHeight,
                         .displayFraction = exact ? 0.f : settings.displayFraction,
                         .visible = settings.visible,
                         .resizable = true,
                         .minimumWidth = settings.minimumWidth,
                         .minimumHeight = settings.minimumHeight,
                         .vsync = _settings.vsync,
                         .api = ParseGlApi(options.gl)});
    const IVec2 drawable = backend->targetSize();
    Screen::SetSize(drawable.x, drawable.y);
    // With a window this normally adds just the safe insets; the size set from the drawable
    // stands.
    ApplyScreenOptions(options);
    // Taken before ownership moves to the render system, because the local pointer is empty after
    // the move.
    _backend = backend.get();
    LogInfo(Str("window host: ", drawable.x, " x ", drawable.y, " on ", backend->rendererName(),
                backend->vsync() ? ", vsync" : ", no vsync (frames capped)"));
    world.System<RenderSystem>().SetBackend(std::move(backend));
    // Remembered so that windowInput can tell whether this source is still the one installed.
    _input = static_cast<SdlInputSource*>(
        world.System<InputSystem>().SetSource(std::make_unique<SdlInputSource>()));
    // Before any scene is built, so every source of the game mixes into the device.
    const AudioSystem& audio = AudioSystem::OpenFor(world, AudioOutput::Device);
    LogInfo(Str("window host: sound ", !audio.available() ? "off"
                                       : audio.output() == AudioOutput::Device
                                           ? "on the output device"
                                           : "mixed into memory"));

    // F1 shows frame statistics over the game.
    _statsScreen = world.System<ImmediateGui>().AddScreen([this] {
        // The key is read before the early return, or a hidden panel could not be opened again.
        // The panel's close button clears the same flag through Begin.
        if (Input::KeyDown(Key::F1)) _shownStats = !_shownStats;
        if (!_shownStats) return;
        const ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
        ImGui::Begin("Frame", &_shownStats,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
        // The lower bound avoids a division by zero while ImGui has no frame rate yet.
        ImGui::Text("%.1f frames/s (%.2f ms)", io.Framerate,
                    1000.f / std::max(io.Framerate, 1e-3f));
        ImGui::Text("%d x %d, %s", Screen::width(), Screen::height(),
                    _backend->rendererName().c_str());
        ImGui::Text("frame %lld", static_cast<long long>(_world.time().frameCount));
        ImGui::End();
    });
    // F2 opens the inspector over the game.
    (void)world.System<Inspector>();
    // Read last, so the first frame's delta leaves out the time spent on opening the window and
    // the sound device.
    _lastFrameSeconds = NowSeconds();
}

// The render system owns the window, so the context lives as long as anything may draw.
WindowHost::~WindowHost() {
    // The screen's callback holds this host's address, so it must be gone before the host is.
    // After Shutdown the system may no longer exist, hence a lookup that can come back empty.
    if (auto* gui = _world.FindSystem<ImmediateGui>()) gui->RemoveScreen(_statsScreen);
    // An exception that left a destructor would end the program, so a failed finish is only
    // logged.
    try {
        FinishRecording();
    } catch (const std::exception& error) {
        LogError(error.what());
    }
}

SdlInputSource* WindowHost::windowInput() const noexcept {
    const InputSystem* input = _world.FindSystem<InputSystem>();
    // Once another source is installed, _input may point to a destroyed object. It is therefore
    // only compared here, and callers get null instead of the old pointer.
    return input && input->source() == _input ? _input : nullptr;
}

bool WindowHost::quitRequested() const noexcept {
    const SdlInputSource* input = windowInput();
    return input && input->quitRequested();
}

ScriptedInputSource& WindowHost::UseScriptedPointers() {
    return static_cast<ScriptedInputSource&>(
        UsePointerSource(std::make_unique<ScriptedInputSource>()));
}

InputSource& WindowHost::UsePointerSource(std::unique_ptr<InputSource> source) {
    // The new source is placed inside the window's own one and does not replace it, so quit
    // requests still arrive while a script or replay moves the pointers.
    SdlInputSource* input = windowInput();
    if (!input) {
        throw InvalidOperationError(
            "WindowHost::UsePointerSource: the window's input source was replaced by another, so "
            "it no longer reads the pointers");
    }
    return *input->SetPointerSource(std::move(source));
}

void WindowHost::RunFrame(std::optional<float> fixedDelta) {
    const double start = NowSeconds();
    // A frame's length: a replay's recorded one, one video frame while recording, else the clock's.
    const float delta = fixedDelta  ? *fixedDelta
                        : _recorder ? 1.f / static_cast<float>(_options.recordFramesPerSecond)
                                    : static_cast<float>(start - _lastFrameSeconds);
    // Updated even when the delta came from a replay or the recording, so a later frame on the
    // clock measures one frame and not the whole stretch before it.
    _lastFrameSeconds = start;
    // The window may have been resized since the last frame.
    const IVec2 drawable = _backend->targetSize();
    if (drawable.x != Screen::width() || drawable.y != Screen::height())
        Screen::SetSize(drawable.x, drawable.y);
    _world.RunFrame(std::max(delta, 0.f));
    _backend->Present();
    ++_framesRun;
    // The count already includes this frame, so the first call gets 1.
    if (_frameShown) _frameShown(_framesRun);
    // The recorder object stays after it has finished, so the flag is what keeps later frames from
    // being submitted to it.
    if (_recorder && !_recordingFinished) RecordFrame();
    // Where vsync does not hold the frame (or is off), wait out the rest of the frame period.
    if (_settings.maxFramesPerSecond > 0) {
        const double period = 1.0 / static_cast<double>(_settings.maxFramesPerSecond);
        // At 60 frames per second the period is about 16.7 ms: a frame that took 10 ms sleeps for
        // the other 6.7. If vsync has already used up the period, nothing is left to wait for, and
        // a rest of 1 ms or less is skipped.
        const double left = period - (NowSeconds() - start);
        if (left > 0.001) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
}

std::int64_t WindowHost::Run() {
    // The budget counts from this call: with 100 frames already run and a budget of 50, the loop
    // stops at 150. A budget of 0 runs none.
    const std::int64_t first = _framesRun;
    while (!quitRequested() &&
           (_options.frameBudget < 0 || _framesRun - first < _options.frameBudget))
        RunFrame();
    if (!_options.screenshotPath.empty())
        _world.System<RenderSystem>().SaveScreenshot(_options.screenshotPath);
    FinishRecording();
    return _framesRun - first;
}

void WindowHost::RecordFrame() {
    int width = 0, height = 0;
    if (!_world.System<RenderSystem>().ReadPixels(_recordPixels, width, height)) {
        throw InvalidOperationError(
            Str("recording '", _options.recordPath, "': the window kept no pixels"));
    }
    // The wall clock starts at the first recorded frame, so the speeds logged later leave out the
    // start-up.
    if (_recorder->framesSubmitted() == 0) {
        _recordStartSeconds = NowSeconds();
        LogInfo(Str("recording '", _options.recordPath, "': ", width, " x ", height, " at ",
                    _options.recordFramesPerSecond, " frames/s of game time"));
    }
    _recorder->Submit(_recordPixels, width, height);
    // Progress every five seconds of video.
    const std::int64_t frames = _recorder->framesSubmitted();
    // At 30 frames per second this logs at frames 150, 300 and so on; since these are multiples of
    // the rate, the whole-number division for the seconds is exact.
    if (frames % (5 * _options.recordFramesPerSecond) == 0) {
        const double wall = NowSeconds() - _recordStartSeconds;
        LogInfo(Str("recording: ", frames, " frames (", frames / _options.recordFramesPerSecond,
                    " s of video) in ", static_cast<int>(wall), " s, ",
                    static_cast<int>(static_cast<double>(frames) / std::max(wall, 1e-3)),
                    " frames/s"));
    }
}

void WindowHost::FinishRecording() {
    if (!_recorder || _recordingFinished) return;
    // Set before Finish, so if that throws, a later call from Shutdown or the destructor returns
    // at once and does not finish a second time.
    _recordingFinished = true;
    _recorder->Finish();
    const std::int64_t frames = _recorder->framesWritten();
    LogInfo(Str(
        "recorded ", frames, " frames (",
        static_cast<double>(frames) / _options.recordFramesPerSecond, " s at ",
        _options.recordFramesPerSecond, " frames/s", _recorder->writesPngs() ? ", PNG files" : "",
        _recorder->encoderName().empty() ? "" : ", " + _recorder->encoderName(), ") to '",
        _options.recordPath, "' in ", static_cast<int>(NowSeconds() - _recordStartSeconds), " s"));
}

void WindowHost::Shutdown() {
    // The recording is closed while the world and its systems still stand.
    FinishRecording();
    _world.Shutdown();
}

}  // namespace engine
