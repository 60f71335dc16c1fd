// Pointer system and camera costs, each beside the same work written plainly so the ratio reads
// in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PointerHandlers.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Raycaster.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

// Measures a whole frame of dragging pointers against bare raycasts and handler calls, and a
// camera ray against one unprojected through an inverted matrix. In the full frame, a scripted
// source queues finger events, a raycaster turns each position into a leaf object, and a handler
// two levels above that leaf counts what reaches it. The plain loop uses the same scene and
// raycaster but calls the handler itself. Scene and camera come from shared builders, so the two
// sides of each pair differ in method and not in setup.
constexpr int kPointers = 10;

void ReportAllocations(benchmark::State& state, std::uint64_t allocations) {
    // The count must cover the timed loop alone, or setup allocations are spread over the
    // iterations.
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations) /
                                                       static_cast<double>(state.iterations()));
}

// Ten fingers held down, each circling once a second, as a game with many drags would see.
class CirclingFingers final : public InputSource {
public:
    void Poll(InputSystem& input) override {
        ++_frame;
        for (int id = 0; id < kPointers; ++id) {
            // A step of 0.1 radian closes a circle in about 63 polls. Adding id keeps the fingers
            // one radian apart, so they hit different leaves.
            const float angle = static_cast<float>(_frame) * 0.1f + static_cast<float>(id);
            const Vec2 at{270 + 200 * std::cos(angle), 480 + 200 * std::sin(angle)};
            // Each finger goes down on the first poll and no release is ever queued, so the drags
            // last as long as the world runs.
            if (_frame == 1) {
                input.QueuePointerDown(id, at);
            } else {
                input.QueuePointerMove(id, at);
            }
        }
    }

private:
    long _frame = 0;
};

// Hits one of 64 leaf objects by screen cell: the same cheap work in both benchmarks.
class GridRaycaster final : public Raycaster {
public:
    ENGINE_COMPONENT(GridRaycaster)
    std::vector<SceneObject*> leaves;
    void Raycast(const PointerEventData& pointer, std::vector<RaycastResult>& results) override {
        const Vec2 p = pointer.position();
        // The column picks the group and the row the piece: (270, 480) gives 3 * 8 + 4 = 28, piece
        // 4 of group 3. abs keeps a negative sum from becoming a huge index.
        const auto cell = static_cast<std::size_t>(
            std::abs(static_cast<int>(p.x / 68) * 8 + static_cast<int>(p.y / 120)));
        RaycastResult hit;
        // The modulo wraps positions beyond the grid; leaves must not be empty, or it divides by
        // zero.
        hit.object = Handle<SceneObject>(leaves[cell % leaves.size()]);
        hit.distance = 1;
        // Appends exactly one hit and leaves earlier results in place, so clearing is up to the
        // caller.
        results.push_back(hit);
    }
};

// The handler at the root of each group of leaves, like a level holding its pieces.
class DragTarget final : public Component,
                         public PointerDownHandler,
                         public DragHandler,
                         public EndDragHandler,
                         public PointerExitHandler {
public:
    ENGINE_COMPONENT(DragTarget)
    long events = 0;
    // The handlers just count, which leaves dispatch as the cost being measured.
    void OnPointerDown(PointerEventData&) override { ++events; }
    void OnDrag(PointerEventData&) override { ++events; }
    void OnEndDrag(PointerEventData&) override { ++events; }
    void OnPointerExit(PointerEventData&) override { ++events; }
};

GridRaycaster& BuildScene(World& world) {
    GridRaycaster& raycaster = world.CreateObject("Raycaster").AddComponent<GridRaycaster>();
    for (int group = 0; group < 8; ++group) {
        SceneObject& root = world.CreateObject("Group");
        root.AddComponent<DragTarget>();
        for (int piece = 0; piece < 8; ++piece) {
            SceneObject& holder = world.CreateObject("Piece", &root.transform());
            // Leaves are stored group by group, eight each, which is the order the raycaster's
            // index relies on. They are plain pointers, so these objects must live as long as the
            // raycaster is used.
            raycaster.leaves.push_back(&world.CreateObject("Cell", &holder.transform()));
        }
    }
    return raycaster;
}

// A full frame of ten dragging pointers: raycasts, sorting, hover and drag dispatch.
void BM_PointerPassTenDraggingPointers(benchmark::State& state) {
    World world;
    BuildScene(world);
    world.System<InputSystem>().SetSource(std::make_unique<CirclingFingers>());
    // Fingers move about 20 pixels per poll; a zero threshold keeps distance from delaying the
    // drags.
    world.System<PointerSystem>().SetDragThreshold(0);
    // The presses and the first moves happen here, so the timed frames see drags already under way
    // and buffers that have had time to grow.
    for (int i = 0; i < 10; ++i) world.RunFrame(1.f / 60.f);
    const auto before = testing_support::AllocationCount();
    for (auto _ : state) world.RunFrame(1.f / 60.f);
    ReportAllocations(state, testing_support::AllocationCount() - before);
    // Counted per pointer, as in the plain loop, so the two item rates compare directly.
    state.SetItemsProcessed(state.iterations() * kPointers);
}
BENCHMARK(BM_PointerPassTenDraggingPointers);

// The plain baseline: the same ten raycasts and one handler call each, without the system.
void BM_PlainRaycastsTenPointers(benchmark::State& state) {
    World world;
    GridRaycaster& raycaster = BuildScene(world);
    std::vector<std::unique_ptr<PointerEventData>> pointers;
    for (int id = 0; id < kPointers; ++id) {
        // These pointers stay put: x runs from 0 to 270 at y = 400, which hits row 3 in groups 0
        // to 3.
        pointers.push_back(
            std::make_unique<PointerEventData>(id, Vec2{30.f * static_cast<float>(id), 400}));
    }
    std::vector<RaycastResult> results;
    results.reserve(16);
    for (auto _ : state) {
        for (auto& pointer : pointers) {
            // clear keeps the reserved capacity, so adding the single hit does not allocate.
            results.clear();
            raycaster.Raycast(*pointer, results);
            // front needs a non-empty list, which holds because the raycaster adds a hit on every
            // call.
            SceneObject* hit = results.front().object.get();
            // The search climbs from Cell through Piece to Group, where the DragTarget sits.
            hit->GetComponentInParent<DragTarget>()->OnDrag(*pointer);
        }
        // No RunFrame is called here, so the frame number is advanced by hand.
        world.time().frameCount += 1;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPointers);
}
BENCHMARK(BM_PlainRaycastsTenPointers);

Camera& MakeCamera(World& world) {
    SceneObject& object = world.CreateObject("Camera");
    object.transform().SetPosition({1, 12, -9});
    object.transform().SetEulerAngles({50, 10, 0});
    return object.AddComponent<Camera>();
}

void BM_ScreenPointToRay(benchmark::State& state) {
    World world;
    Camera& camera = MakeCamera(world);
    Vec2 point{13, 17};
    for (auto _ : state) {
        Ray ray = camera.ScreenPointToRay(point);
        benchmark::DoNotOptimize(ray);
        // Moving x gives each iteration a new input; it wraps below 540, for example from 538 to
        // 5.
        point.x = std::fmod(point.x + 7.f, 540.f);
    }
}
BENCHMARK(BM_ScreenPointToRay);

// The textbook alternative: unproject the near and far points through the inverted matrix.
void BM_UnprojectThroughInverseMatrix(benchmark::State& state) {
    World world;
    Camera& camera = MakeCamera(world);
    Vec2 point{13, 17};
    for (auto _ : state) {
        // Inverted inside the loop, so each ray pays for its own inversion.
        const Mat4 inverse = glm::inverse(camera.viewProjectionMatrix());
        // Maps a 540 by 960 screen to -1..1 without flipping y: x = 270 becomes 0 and y = 960
        // becomes 1. The sizes are fixed here, not read from the camera.
        const Vec2 ndc{point.x / 540 * 2 - 1, point.y / 960 * 2 - 1};
        // Depths -1 and 1 are the near and far planes in OpenGL clip space.
        Vec4 nearPoint = inverse * Vec4(ndc, -1, 1);
        Vec4 farPoint = inverse * Vec4(ndc, 1, 1);
        // Each point is divided by its own w before the subtraction; skipping that would bend the
        // direction under perspective. The ray starts on the near plane with unit length
        // direction.
        Ray ray{Vec3(nearPoint) / nearPoint.w,
                glm::normalize(Vec3(farPoint) / farPoint.w - Vec3(nearPoint) / nearPoint.w)};
        benchmark::DoNotOptimize(ray);
        point.x = std::fmod(point.x + 7.f, 540.f);
    }
}
BENCHMARK(BM_UnprojectThroughInverseMatrix);

}  // namespace
