#include "app/game/GameSession.h"

#include <cctype>
#include <string_view>

#include "app/showcase/ShowcaseTypes.h"
#include "engine/animation/AnimationTypes.h"
#include "engine/assets/SceneFiles.h"
#include "engine/assets/StoredSettings.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputTypes.h"
#include "engine/navigation/NavigationSurface.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "src/Cinema/CinemaTypes.h"
#include "src/Cinema/Cursor.h"
#include "src/Kit/Ads/AdKeysXXX.h"
#include "src/Kit/Ads/AdsTypes.h"
#include "src/Kit/Sound/SoundTypes.h"
#include "src/Kit/UI/KitUITypes.h"
#include "src/Prototype/PrototypeTypes.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/PuzzleTypes.h"
#include "src/Toolkit/Core/ToolkitCoreTypes.h"
#include "src/Toolkit/Input/ToolkitInputTypes.h"
#include "src/Toolkit/Visuals/VisualsTypes.h"

namespace game {
namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

int SceneIndexOf(const std::vector<std::string>& buildList, std::string_view name) {
    if (name.empty()) return 0;
    std::string known;
    for (std::size_t i = 0; i < buildList.size(); ++i) {
        if (Lower(buildList[i]) == Lower(name)) return static_cast<int>(i);
        known += (i ? ", " : "") + buildList[i];
    }
    throw engine::InvalidArgumentError(
        engine::Str("no scene '", name, "' in the build list (", known, ")"));
}

}  // namespace

void GameSession::RegisterTypes() {
    static const bool registered = [] {
        engine::RegisterPhysicsTypes();
        engine::RegisterNavigationTypes();
        engine::RegisterInputTypes();
        engine::RegisterRenderTypes();
        engine::RegisterUiTypes();
        engine::RegisterAudioTypes();
        engine::RegisterAnimationTypes();
        Olvarn::RegisterToolkitCoreTypes();
        Olvarn::Prototype::RegisterPrototypeTypes();
        Harlune::UI::RegisterKitUITypes();
        RegisterAdKeysXXX();
        Harlune::RegisterAdsTypes();
        Olvarn::RegisterToolkitInputTypes();
        Harlune::RegisterSoundTypes();
        Olvarn::RegisterVisualsTypes();
        Showcase::RegisterShowcaseTypes();
        MorvanePuzzle::RegisterPuzzleTypes();
        Cinema::RegisterCinemaTypes();
        return true;
    }();
    (void)registered;
}

GameSession::GameSession(const engine::HostOptions& options, Start start) {
    RegisterTypes();
    if (!options.dataDirectory.empty())
        engine::StoredSettings::SetDataDirectory(options.dataDirectory);
    if (options.fresh) {
        engine::StoredSettings::DeleteAll();
        engine::StoredSettings::Flush();
    }
    _sceneName = options.scene;
    _world = std::make_unique<engine::World>();
    // The most tweens and routines that play brings at once (a level's pieces, walkers, banner and
    // slides, the ad's routines), with room to spare: steady play never grows their pools.
    engine::ReserveTweens(*_world, kTweenCapacity);
    engine::ReserveRoutines(*_world, kRoutineCapacity);
    // A paused app may be killed in the background without another word: commit progress now.
    _world->AddPauseListener([](bool paused) {
        if (paused) engine::StoredSettings::Flush();
    });
    // The capture cursor lives on an object of its own, across scene loads.
    if (options.capture) {
        engine::SceneObject& cursor = _world->CreateObject("Capture Cursor");
        _world->MarkSurvivesSceneLoad(cursor);
        cursor.AddComponent<Cinema::Cursor>();
    }
    if (start == Start::Unheard) {
        // Before the scene is built, so that every source of the game plays unheard.
        (void)engine::AudioSystem::OpenFor(*_world, engine::AudioOutput::Unheard);
    }
    if (start != Start::WorldOnly) LoadScene();
}

void GameSession::LoadScene() {
    if (!engine::InstallSceneLoading(*_world) || _world->buildList().empty()) {
        throw engine::InvalidOperationError("the build list names no scene");
    }
    _sceneIndex = SceneIndexOf(_world->buildList(), _sceneName);
    _world->LoadScene(_sceneIndex);
    if (_sceneIndex != 0) return;
    // Builds the first level that can be built (the rest wait until they are played), so that a
    // game whose every level file is broken says so before it starts.
    MorvanePuzzle::Manager& found = manager();
    if (!found.FirstPlayableLevel() &&
        !found.sceneObject().GetComponentInChildren<Olvarn::Prototype::ILevel>()) {
        throw NoPlayableLevelError(
            "no playable level: none of the game's level files could be loaded (the errors above "
            "name them)");
    }
}

GameSession::~GameSession() {
    _world->Shutdown();
    engine::StoredSettings::Close();
}

MorvanePuzzle::Manager& GameSession::manager() const {
    auto* found = _world->FindObjectOfType<MorvanePuzzle::Manager>(true);
    if (!found) throw engine::InvalidOperationError("the game scene has no puzzle manager");
    return *found;
}

}  // namespace game
