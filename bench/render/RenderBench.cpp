// One frame of a scene with 500 lit cubes (each with its own material colour), a few sprites and
// a UI canvas with labels: on the OpenGL back end (needs a display: run under xvfb-run) and on
// the null back end, so the ratio shows what the GPU path costs over building the frame. The
// "look" runs add what the game draws with: the light's shadow map, the sky and ground ambient
// and the sky gradient.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Errors.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

constexpr int kObjects = 500;

void BuildScene(World& world, bool look = false) {
    SceneObject& eye = world.CreateObject("Camera");
    eye.transform().SetPosition({0, 12, -30});
    eye.transform().LookAt({0, 0, 0});
    eye.AddComponent<Camera>();
    SceneObject& sun = world.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, 30, 0});
    sun.AddComponent<Light>().SetShadows(look);
    if (look) {
        world.System<RenderSystem>().SetHemisphereAmbient({0.36f, 0.40f, 0.46f, 1},
                                                          {0.30f, 0.29f, 0.26f, 1});
        world.System<RenderSystem>().SetSkyGradient({0.42f, 0.70f, 0.94f, 1},
                                                    {0.84f, 0.93f, 0.98f, 1});
    }
    for (int i = 0; i < kObjects; ++i) {
        SceneObject& cube = world.CreateObject("Cube");
        cube.transform().SetPosition(
            {static_cast<float>(i % 25 - 12), 0, static_cast<float>(i / 25 - 10)});
        cube.transform().SetLocalScale(Vec3(0.8f));
        auto& renderer = cube.AddComponent<MeshRenderer>();
        renderer.SetPrimitive(i % 3 == 0 ? PrimitiveType::Sphere : PrimitiveType::Cube);
        renderer.material()->SetColor(
            {static_cast<float>(i % 7) / 7.f, 0.5f, static_cast<float>(i % 5) / 5.f, 1});
    }
    SceneObject& canvasObject = world.CreateObject("Canvas");
    canvasObject.AddComponent<Canvas>();
    auto& panel = world.CreateObject("Panel", &canvasObject.transform()).AddComponent<Image>();
    panel.rectTransform().SetSizeDelta({400, 120});
    auto& label = world.CreateObject("Level", &canvasObject.transform()).AddComponent<Text>();
    label.SetText("关卡 12");
    label.SetFontSize(48);
    label.SetAlignment(TextAnchor::MiddleCenter);
    label.rectTransform().SetSizeDelta({400, 120});
}

void RunFrames(benchmark::State& state, World& world, GlRenderBackend* gl) {
    for (int i = 0; i < 3; ++i) world.RunFrame(1.f / 60);  // uploads and glyphs happen once
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        testing_support::AllocationScope scope;
        world.RunFrame(1.f / 60);
        if (gl) gl->Finish();  // count the drawing itself, not just its submission
        allocations += scope.count();
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocations) /
                                                        static_cast<double>(state.iterations()));
    state.counters["draws"] =
        static_cast<double>(world.System<RenderSystem>().lastFrame().meshes.size());
}

void BM_Frame500ObjectsNull(benchmark::State& state) {
    World world;
    BuildScene(world);
    RunFrames(state, world, nullptr);
}
BENCHMARK(BM_Frame500ObjectsNull)->Unit(benchmark::kMicrosecond);

// range(0): samples per pixel.
void FrameOnOpenGl(benchmark::State& state, bool look) {
    World world;
    std::unique_ptr<GlRenderBackend> backend;
    try {
        backend = std::make_unique<GlRenderBackend>(
            GlWindowSettings{.title = "render bench",
                             .width = Screen::width(),
                             .height = Screen::height(),
                             .visible = false,
                             .vsync = false,
                             .samples = static_cast<int>(state.range(0))});
    } catch (const InvalidOperationError& error) {
        state.SkipWithError(error.what());
        return;
    }
    GlRenderBackend* gl = backend.get();
    world.System<RenderSystem>().SetBackend(std::move(backend));
    BuildScene(world, look);
    RunFrames(state, world, gl);
    state.SetLabel(gl->rendererName());
}

void BM_Frame500ObjectsOpenGl(benchmark::State& state) {
    FrameOnOpenGl(state, false);
}
BENCHMARK(BM_Frame500ObjectsOpenGl)
    ->Arg(4)
    ->Arg(0)
    ->ArgName("samples")
    ->Unit(benchmark::kMicrosecond);

void BM_Frame500ObjectsOpenGlWithLook(benchmark::State& state) {
    FrameOnOpenGl(state, true);
}
BENCHMARK(BM_Frame500ObjectsOpenGlWithLook)
    ->Arg(4)
    ->Arg(0)
    ->ArgName("samples")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
