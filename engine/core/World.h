#pragma once
// The world: every scene, the clocks, the frame loop and the engine systems (physics, tweens,
// routines, ...) that modules attach to it. One world is current at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

namespace core_detail {
class WorldDispatch;

// A number per engine system type, given on first use: a world finds its systems by index
// rather than by hashing type names, which per-frame code does many times a frame.
[[nodiscard]] std::size_t NextSystemSlot() noexcept;
template <class S>
[[nodiscard]] std::size_t SystemSlot() noexcept {
    static const std::size_t slot = NextSystemSlot();
    return slot;
}
}  // namespace core_detail

// The fixed order of one frame.
enum class FramePhase {
    Input,         // poll input (device or scripted source)
    FixedPhysics,  // fixed steps, each followed by its contact hooks
    Pointer,       // pointer events through the raycasters
    FirstFrame,    // first-frame hooks of components that became ready
    Frame,         // per-frame hooks
    Routines,      // timed routines whose wait is over
    Tweens,
    Navigation,  // path-following agents
    Animators,
    AfterFrame,  // after-all hooks
    Render,      // nothing when headless
    EndOfFrame,  // end-of-frame waits
    Count
};
[[nodiscard]] const char* FramePhaseName(FramePhase phase) noexcept;

// Why the game is held (it runs while nothing holds it): the window lost focus or was
// minimised, or the app went to the background (the app's life cycle); or a designer holds it
// from the inspector, and goes on using the window meanwhile.
enum class PauseReason : std::uint8_t { Unfocused, Minimised, Background, Inspector };

// Base of engine systems attached to a world; made on first use by World::System<S>().
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The current world; InvalidOperationError when there is none.
    [[nodiscard]] static World& Current();
    [[nodiscard]] static World* CurrentOrNull() noexcept;

    [[nodiscard]] Time& time() noexcept { return _time; }
    [[nodiscard]] const Time& time() const noexcept { return _time; }

    [[nodiscard]] Scene& activeScene() noexcept { return *_activeScene; }
    [[nodiscard]] Scene& persistentScene() noexcept { return *_persistentScene; }
    // Where templates live: its objects never run hooks.
    [[nodiscard]] Scene& templateStore() noexcept { return *_templateStore; }

    // A new active object under `parent`, or a root of the active scene.
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    // A new root object of the template store.
    SceneObject& CreateTemplateObject(std::string name);

    // Immediate destruction: disabled and destroyed hooks run within the call, every handle turns
    // destroyed, and the memory is freed at the end of the frame.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);  // InvalidOperationError for a Transform
    // Moves the object's root to the persistent scene, which scene loads do not replace.
    void MarkSurvivesSceneLoad(SceneObject& object);
    // Moves roots built out of sight in the template store (where no hooks run) to the end of the
    // active scene: all of them first, then their created and enabled hooks run root by root, so
    // those hooks see the whole set in the scene. InvalidArgumentError for an object that is not a
    // live template-store root.
    void MoveToActiveScene(const std::vector<SceneObject*>& roots);

    // Deep copy of `original` under `parent` (nullptr: a root of the active scene), keeping the
    // original's local pose, or its world pose with `keepWorldPose`. Saved fields are copied;
    // references into the copied tree point at the copies; created and enabled hooks run on the
    // copies within the call.
    SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr,
                             bool keepWorldPose = false);
    template <class T>
    T& Instantiate(const T& original, Transform* parent = nullptr, bool keepWorldPose = false) {
        if constexpr (std::is_same_v<T, SceneObject>) {
            return Instantiate(static_cast<const SceneObject&>(original), parent, keepWorldPose);
        } else {
            const Component& source = dynamic_cast<const Component&>(original);
            SceneObject& copy = Instantiate(source.sceneObject(), parent, keepWorldPose);
            return dynamic_cast<T&>(*CopyOf(source, copy));
        }
    }

    // Every component of type T in the live scenes (active objects only unless asked).
    template <class T>
    [[nodiscard]] std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const Scene* scene : {_activeScene.get(), _persistentScene.get()}) {
            for (const auto& root : scene->roots()) {
                if (!root->IsDestroyed()) root->GetComponentsInChildren(out, includeInactive);
            }
        }
        return out;
    }
    template <class T>
    [[nodiscard]] T* FindObjectOfType(bool includeInactive = false) const {
        for (const Scene* scene : {_activeScene.get(), _persistentScene.get()}) {
            for (const auto& root : scene->roots()) {
                if (root->IsDestroyed()) continue;
                if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
            }
        }
        return nullptr;
    }

    // The engine system of type S, made on first use with S(World&).
    template <class S>
    S& System() {
        if (S* found = FindSystem<S>()) return *found;
        const std::size_t slot = core_detail::SystemSlot<S>();
        if (slot >= _systems.size()) _systems.resize(slot + 1);
        _systems[slot] = std::make_unique<S>(*this);
        _systemOrder.push_back(slot);
        return static_cast<S&>(*_systems[slot]);
    }
    template <class S>
    [[nodiscard]] S* FindSystem() const {
        const std::size_t slot = core_detail::SystemSlot<S>();
        return slot < _systems.size() ? static_cast<S*>(_systems[slot].get()) : nullptr;
    }
    // Adds a step that runs in `phase` of every frame, after the steps added before it.
    void AddFrameStep(FramePhase phase, std::function<void()> step);

    // An editing world runs no component hooks: objects are active as their flags say, but
    // nothing is created, enabled or started, as in an editor between runs (the scene-command
    // tool works on its scene that way). Set it before anything is built.
    void SetEditing(bool editing) noexcept { _editing = editing; }
    [[nodiscard]] bool editing() const noexcept { return _editing; }

    // One frame of `unscaledDelta` seconds (clamped to the maximum delta), in FramePhase order.
    // While paused a frame runs only the Input phase (which can resume it) and Render, and no
    // clock moves; a frame that pauses in its Input phase gives its time back.
    void RunFrame(float unscaledDelta);

    // Holds or releases the game for one reason; it pauses with the first reason and resumes
    // when none is left, telling the pause listeners each time.
    void SetPaused(PauseReason reason, bool held);
    // Whether this frame is held: false during a step (see StepOneFrame).
    [[nodiscard]] bool paused() const noexcept { return _pauseReasons != 0 && !_stepping; }
    [[nodiscard]] bool pausedBy(PauseReason reason) const noexcept {
        return (_pauseReasons & ReasonBit(reason)) != 0;
    }
    // Held by the app's life cycle: the app is away and no input comes meanwhile.
    [[nodiscard]] bool pausedByLifeCycle() const noexcept {
        return (_pauseReasons & ~ReasonBit(PauseReason::Inspector)) != 0;
    }
    // While held, the next frame runs as one frame of game time (every phase, with its delta:
    // hooks, routines, tweens, physics, walkers), then the game holds again. The pause listeners
    // are not told, so sound stays held. A new reason to hold that comes in the step's Input
    // phase ends it there. Nothing while the game runs.
    void StepOneFrame() noexcept { _stepRequested = _pauseReasons != 0; }
    // Called with true as the game pauses and false as it resumes, in the order added; systems
    // add theirs when made (they go with the systems at Shutdown).
    void AddPauseListener(std::function<void(bool paused)> listener);
    [[nodiscard]] bool inFrame() const noexcept { return _inFrame; }
    // Changes whenever an object is deactivated or anything is destroyed, so systems that hold
    // components can skip re-checking them while it stays the same.
    [[nodiscard]] std::uint64_t deactivationEpoch() const noexcept { return _deactivationEpoch; }
    [[nodiscard]] FramePhase phase() const noexcept { return _phase; }

    // Scenes by build index: the build list holds their resource paths; the loader (installed by
    // the data module) fills a fresh scene. A load replaces the active scene at the end of the
    // current frame, or at once outside a frame.
    void SetBuildList(std::vector<std::string> scenePaths) { _buildList = std::move(scenePaths); }
    [[nodiscard]] const std::vector<std::string>& buildList() const noexcept { return _buildList; }
    using SceneLoader = std::function<void(World&, const std::string& path)>;
    void SetSceneLoader(SceneLoader loader) { _sceneLoader = std::move(loader); }
    void LoadScene(int buildIndex);  // IndexOutOfRangeError outside the build list

    // Destroys every scene object (running their hooks), then the systems.
    void Shutdown();

    // Used by instancing: the copy of `source` inside `copyRoot` (same path of children).
    [[nodiscard]] Component* CopyOf(const Component& source, SceneObject& copyRoot) const;

private:
    // Scene objects and components drive the hook dispatch through it (engine/core/internal).
    friend class core_detail::WorldDispatch;
    void ComponentBecameActive(Component& component);
    void ComponentBecameInactive(Component& component);  // runs OnDisabled; caller checks enabled
    void ForgetComponent(Component& component);
    void DestroyTree(SceneObject& object);
    void RunFirstFrameHooks();
    template <bool AfterFrame>
    void RunFrameHooks(std::vector<Component*>& list);
    void CompactList(std::vector<Component*>& list, bool afterFrame);
    void FlushDestroyed();
    void GiveBackFrameTime(const Time& before);
    void DoLoadScene(int buildIndex);
    void ReplaceActiveScene(int buildIndex, std::string name);
    static constexpr std::uint8_t ReasonBit(PauseReason reason) noexcept {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(reason));
    }

    Time _time;
    std::unique_ptr<Scene> _activeScene;
    std::unique_ptr<Scene> _persistentScene;
    std::unique_ptr<Scene> _templateStore;
    std::vector<std::unique_ptr<WorldSystem>> _systems;  // by SystemSlot, empty where not made
    std::vector<std::size_t> _systemOrder;               // slots in the order made
    std::vector<std::function<void()>> _steps[static_cast<int>(FramePhase::Count)];
    std::vector<std::function<void(bool)>> _pauseListeners;
    std::uint8_t _pauseReasons = 0;  // bit per PauseReason
    bool _stepRequested = false;
    bool _stepping = false;  // this frame is a step of a held game

    std::vector<Component*> _pendingFirstFrame;
    std::vector<Component*> _pendingSwap;
    std::vector<Component*> _frameList;
    std::vector<Component*> _afterFrameList;
    bool _frameListDirty = false;
    bool _afterFrameListDirty = false;
    std::vector<std::unique_ptr<SceneObject>> _destroyedObjects;
    std::vector<std::unique_ptr<Component>> _destroyedComponents;

    std::vector<std::string> _buildList;
    SceneLoader _sceneLoader;
    int _pendingSceneLoad = -1;
    std::uint64_t _deactivationEpoch = 0;
    bool _inFrame = false;
    bool _editing = false;
    bool _shutDown = false;
    FramePhase _phase = FramePhase::Input;
    World* _previousCurrent = nullptr;
};

}  // namespace engine
