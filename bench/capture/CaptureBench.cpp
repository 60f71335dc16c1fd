// Recording: how fast frames of a phone-sized game are encoded (against the 60 frames/s a
// recording at 60 needs), and what one recorded frame costs the main thread (reading the window
// back and handing the pixels over).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/capture/ScreenRecorder.h"
#include "engine/capture/VideoEncoder.h"
#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

constexpr int kWidth = 540, kHeight = 960;

std::filesystem::path Scratch(const char* name) {
    return std::filesystem::temp_directory_path() / name;
}

// A frame like the game's: a sky gradient, a board, and a few pieces and a hand that move a
// little every frame.
void DrawFrame(std::vector<std::uint8_t>& rgba, int frame) {
    rgba.resize(static_cast<std::size_t>(kWidth * kHeight * 4));
    const auto box = [](int x, int y) { return ((x / 40) + (y / 40)) % 2; };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * kWidth + x) * 4)];
            p[0] = static_cast<std::uint8_t>(160 + y / 24);
            p[1] = static_cast<std::uint8_t>(205 + y / 60);
            p[2] = 242;
            p[3] = 255;
            if (y > 380 && y < 480 && x > 60 && x < 480) {
                p[0] = 110, p[1] = static_cast<std::uint8_t>(190 + 10 * box(x, y)), p[2] = 100;
            }
            const int dx = x - (120 + (frame * 5) % 300), dy = y - (600 - (frame * 3) % 200);
            if (dx * dx + dy * dy < 45 * 45) p[0] = p[1] = p[2] = 255;
        }
    }
}

// range(0): encoder threads (0: the encoder's choice).
void BM_EncodeH264Phone(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> frames(30);
    for (int i = 0; i < 30; ++i) DrawFrame(frames[static_cast<std::size_t>(i)], i);
    VideoEncoder encoder(Scratch("morvane-bench-encode.mp4"),
                         {.width = kWidth,
                          .height = kHeight,
                          .framesPerSecond = 60,
                          .threads = static_cast<int>(state.range(0))});
    std::size_t i = 0;
    for (auto _ : state) encoder.Write(frames[i++ % frames.size()].data(), kWidth, kHeight);
    encoder.Finish();  // the encoder's look-ahead frames are part of the work
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x60"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                                               benchmark::Counter::kIsRate);
    state.SetLabel(encoder.encoderName());
    std::filesystem::remove(Scratch("morvane-bench-encode.mp4"));
}
BENCHMARK(BM_EncodeH264Phone)
    ->Arg(2)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

// The main thread's share of one recorded frame: reading the window back and handing it to the
// recorder, whose worker encodes it meanwhile (drawing and the worker are waited for outside the
// timing).
void BM_MainThreadPerRecordedFrame(benchmark::State& state) {
    Screen::SetSize(kWidth, kHeight);
    World world;
    std::unique_ptr<GlRenderBackend> backend;
    try {
        backend = std::make_unique<GlRenderBackend>(GlWindowSettings{.title = "capture bench",
                                                                     .width = kWidth,
                                                                     .height = kHeight,
                                                                     .visible = false,
                                                                     .vsync = false});
    } catch (const InvalidOperationError& error) {
        state.SkipWithError(error.what());
        return;
    }
    const std::string renderer = backend->rendererName();
    GlRenderBackend* gl = backend.get();
    world.System<RenderSystem>().SetBackend(std::move(backend));
    world.CreateObject("Camera").AddComponent<Camera>().SetClearColor({0.63f, 0.82f, 0.95f, 1});
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    Image& image = world.CreateObject("Box", &canvas.transform()).AddComponent<Image>();
    image.rectTransform().SetSizeDelta({200, 120});
    ScreenRecorder recorder({.target = Scratch("morvane-bench-record.mp4"), .framesPerSecond = 60});
    std::vector<std::uint8_t> pixels;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        image.rectTransform().SetAnchoredPosition({static_cast<float>(frame++ % 200) - 100, 0});
        world.RunFrame(1.f / 60);
        gl->Finish();  // the drawing itself is the frame's, not the recording's
        while (recorder.framesWritten() < recorder.framesSubmitted())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        state.ResumeTiming();
        int width = 0, height = 0;
        if (!world.System<RenderSystem>().ReadPixels(pixels, width, height))
            state.SkipWithError("no pixels");
        recorder.Submit(pixels, width, height);
    }
    recorder.Finish();
    state.SetLabel(renderer);
    std::filesystem::remove(Scratch("morvane-bench-record.mp4"));
    world.Shutdown();
    Screen::Reset();
}
BENCHMARK(BM_MainThreadPerRecordedFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
