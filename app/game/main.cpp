// The game's executable. Until the puzzle lands it runs a small demo scene headless for a number
// of frames and prints a summary.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/host/HeadlessHost.h"
#include "engine/routine/Routine.h"

namespace {

class Spinner final : public engine::Component {
public:
    ENGINE_COMPONENT(Spinner)
    void OnFrame() override {
        transform().Rotate({0, 90.f * world().time().deltaTime, 0});
        ++frames;
    }
    int frames = 0;
};

class Pulser final : public engine::Component {
public:
    ENGINE_COMPONENT(Pulser)
    void OnFirstFrame() override { engine::StartRoutine(*this, Pulse()); }
    engine::Routine Pulse() {
        for (;;) {
            ++pulses;
            transform().SetLocalScale(engine::Vec3(pulses % 2 ? 1.2f : 1.f));
            co_await engine::WaitSeconds{0.5f};
        }
    }
    int pulses = 0;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        const engine::HostOptions options =
            engine::ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc));
        engine::World world;
        engine::HeadlessHost host(world, options);
        engine::SceneObject& root = world.CreateObject("Demo");
        std::vector<Spinner*> spinners;
        for (int i = 0; i < 10; ++i) {
            engine::SceneObject& child = world.CreateObject("Spinner " + std::to_string(i), &root.transform());
            child.transform().SetLocalPosition({static_cast<float>(i), 0, 0});
            spinners.push_back(&child.AddComponent<Spinner>());
        }
        auto& pulser = root.AddComponent<Pulser>();
        const int frames = options.frameBudget >= 0 ? options.frameBudget : 600;
        host.RunFrames(frames);
        std::printf("demo: %d frames, %.2f s of game time, %zu spinners turned %d times, %d pulses\n",
                    frames, world.time().time, spinners.size(), spinners.front()->frames, pulser.pulses);
        host.Shutdown();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvane: %s\n", error.what());
        return 1;
    }
}
