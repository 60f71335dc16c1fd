#pragma once
// The whole game in one world: every type registered, stored progress in place, the game scene
// (build index 0) loaded. Shared by the executable, the end-to-end tests and the benchmarks.
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/World.h"
#include "engine/host/HostOptions.h"

namespace MorvanePuzzle {
class Manager;
}

namespace game {

// The game has no level it could show (every level file is missing or broken).
class NoPlayableLevelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GameSession {
public:
    enum class Start {
        WithScene,  // the game scene is loaded at once
        WorldOnly,  // the caller makes its host first (a window opens the audio device), then LoadScene()
    };
    // Applies the data directory and --fresh of `options`, then (WithScene) loads the game scene.
    // InvalidOperationError when the scene cannot be loaded, NoPlayableLevelError when it has no
    // level to show.
    explicit GameSession(const engine::HostOptions& options, Start start = Start::WithScene);
    ~GameSession();

    [[nodiscard]] engine::World& world() noexcept { return *_world; }
    // The scene's puzzle manager; InvalidOperationError when the scene has none.
    [[nodiscard]] MorvanePuzzle::Manager& manager() const;

    // Loads the game scene (build index 0); InvalidOperationError when it cannot be loaded,
    // NoPlayableLevelError when it has no level to show.
    void LoadScene();

    // Registers every component, settings-asset and resource type of the program (once).
    static void RegisterTypes();

private:
    std::unique_ptr<engine::World> _world;
};

}  // namespace game
