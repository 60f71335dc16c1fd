#pragma once
// The whole game in one world: every type registered, stored progress in place, the game scene
// (build index 0) or the scene the options name loaded. Shared by the executable, the
// end-to-end tests and the benchmarks.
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
        WorldOnly,  // the caller makes its host first (a window opens the audio device), then
                    // LoadScene()
        Unheard,    // as WithScene, for a run nobody listens to: its sound is not mixed, each
                    // source only moves along its clip on the clock
    };
    // Applies the data directory and --fresh of `options`, then (WithScene, Unheard) loads the
    // scene (LoadScene).
    explicit GameSession(const engine::HostOptions& options, Start start = Start::WithScene);
    ~GameSession();

    [[nodiscard]] engine::World& world() noexcept { return *_world; }
    // The build index of the loaded scene (0: the game).
    [[nodiscard]] int sceneIndex() const noexcept { return _sceneIndex; }
    // The scene's puzzle manager; InvalidOperationError when the scene has none.
    [[nodiscard]] MorvanePuzzle::Manager& manager() const;

    // Loads the scene the options named (`scene`, matched case-insensitively against the build
    // list; "" is the game scene, build index 0). InvalidArgumentError names an unknown scene;
    // InvalidOperationError when the scene cannot be loaded or the game scene has no manager,
    // NoPlayableLevelError when the game scene has no level to show.
    void LoadScene();

    // Registers every component, settings-asset and resource type of the program (once).
    static void RegisterTypes();

    // Tweens and routines that the game's pools hold from the start (see ReserveTweens,
    // ReserveRoutines): autoplay of every shipped level peaks at 13 tweens and 2 routines.
    static constexpr int kTweenCapacity = 64;
    static constexpr int kRoutineCapacity = 16;

private:
    std::unique_ptr<engine::World> _world;
    std::string _sceneName;
    int _sceneIndex = 0;
};

}  // namespace game
