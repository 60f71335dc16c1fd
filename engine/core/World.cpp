/*
 * Runs the frame loop and the life of components, from their created hook to the freeing of their
 * memory. A component that becomes active gets its created and enabled hooks at once and is queued
 * for its first-frame hook, after which it joins the lists that RunFrame walks. Destruction runs
 * the closing hooks and marks the handles at once, but the memory waits for FlushDestroyed, so
 * pointers in use during a frame stay valid. As hooks can destroy components while a list is
 * walked, a removed entry becomes null and the gaps are closed after the last phase.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
World* g_current = nullptr;

// Transforms become live like other components but run no hooks, so the functions below single
// them out.
bool IsTransform(const Component& component) {
    return component.typeName() == Transform::kTypeName;
}
}  // namespace

const char* FramePhaseName(FramePhase phase) noexcept {
    // The names must stay in the order of the enum. FramePhase::Count has index 12, one past the
    // last name, and gives "?".
    static constexpr const char* kNames[] = {"Input",     "FixedPhysics", "Pointer", "FirstFrame",
                                             "Frame",     "Routines",     "Tweens",  "Navigation",
                                             "Animators", "AfterFrame",   "Render",  "EndOfFrame"};
    const auto index = static_cast<std::size_t>(phase);
    return index < std::size(kNames) ? kNames[index] : "?";
}

std::size_t core_detail::NextSystemSlot() noexcept {
    static std::atomic<std::size_t> next{0};
    // Callers need only distinct numbers, not an order between threads, so relaxed is enough.
    return next.fetch_add(1, std::memory_order_relaxed);
}

World::World()
    : _activeScene(std::make_unique<Scene>("Untitled", -1, true)),
      _persistentScene(std::make_unique<Scene>("Persistent", -1, true)),
      _templateStore(std::make_unique<Scene>("Templates", -1, false)),
      _previousCurrent(g_current) {
    g_current = this;
}

World::~World() {
    // Runs while this world can still be the current one, so closing hooks can reach it through
    // Current(). The world that was current before takes over again afterwards.
    Shutdown();
    if (g_current == this) g_current = _previousCurrent;
}

World& World::Current() {
    if (!g_current) throw InvalidOperationError("World::Current: no world exists");
    return *g_current;
}

World* World::CurrentOrNull() noexcept {
    return g_current;
}

SceneObject& World::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *object;
    if (parent) {
        SceneObject& parentObject = parent->sceneObject();
        ref._parent = &parentObject;
        ref._scene = parentObject._scene;
        parentObject._children.push_back(std::move(object));
    } else {
        ref._scene = _activeScene.get();
        _activeScene->_roots.push_back(std::move(object));
    }
    // The object must already hang in its parent or scene here, because whether it is active
    // depends on where it is.
    ref.RefreshActiveInHierarchy();
    return ref;
}

SceneObject& World::CreateTemplateObject(std::string name) {
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *object;
    ref._scene = _templateStore.get();
    _templateStore->_roots.push_back(std::move(object));
    return ref;
}

void World::ComponentBecameActive(Component& component) {
    if (IsTransform(component)) {
        component._live = true;
        return;
    }
    if (_editing) return;
    if (!component._created) {
        component._created = true;
        GuardedCall(&component, [&] { component.OnCreated(); });
        // The created hook may have destroyed the component or deactivated its object; then
        // neither the enabled hook nor the queue may follow.
        if (component.IsDestroyed() || !component._object->activeInHierarchy()) return;
    }
    // A disabled component on an active object is created all the same, but goes no further until
    // it is enabled.
    if (!component._enabled) return;
    component._live = true;
    GuardedCall(&component, [&] { component.OnEnabled(); });
    // The first-frame hook runs once in a component's life. One that has started keeps its places
    // in the frame lists, so setting it live again is enough to resume its hooks.
    if (!component._started && !component._queuedForFirstFrame && !component.IsDestroyed()) {
        component._queuedForFirstFrame = true;
        _pendingFirstFrame.push_back(&component);
    }
}

void World::ComponentBecameInactive(Component& component) {
    // Callers check that it was enabled: SetEnabled(false) clears the flag first.
    component._live = false;
    // A component that was never created, as in an editing world, gets no disabled hook.
    if (IsTransform(component) || !component._created) return;
    GuardedCall(&component, [&] { component.OnDisabled(); });
}

// Takes a component out of each list that points at it, which must happen before its memory is
// freed. Entries become null instead of being erased, so a loop that is walking the list keeps its
// position; the stored index finds the entry without a search.
void World::ForgetComponent(Component& component) {
    if (component._frameListIndex >= 0) {
        _frameList[static_cast<std::size_t>(component._frameListIndex)] = nullptr;
        component._frameListIndex = -1;
        _frameListDirty = true;
    }
    if (component._afterFrameListIndex >= 0) {
        _afterFrameList[static_cast<std::size_t>(component._afterFrameListIndex)] = nullptr;
        component._afterFrameListIndex = -1;
        _afterFrameListDirty = true;
    }
    if (component._queuedForFirstFrame) {
        component._queuedForFirstFrame = false;
        // The component may wait for the next pass or sit in the one now running, so both lists
        // are searched.
        for (auto* list : {&_pendingFirstFrame, &_pendingSwap}) {
            std::replace(list->begin(), list->end(), &component, static_cast<Component*>(nullptr));
        }
    }
}

void World::DestroyTree(SceneObject& object) {
    if (object.IsDestroyed()) return;
    ++_deactivationEpoch;
    const bool wasActive = object._activeInHierarchy;
    // Hooks run for this object first, then for its children, and only then are the components
    // marked destroyed. The hooks thus still see live handles on their own object and its parents.
    for (std::size_t i = 0; i < object._components.size(); ++i) {
        Component& component = *object._components[i];
        if (component.IsDestroyed()) continue;
        if (wasActive && component._enabled) ComponentBecameInactive(component);
        // Only a component that had its created hook gets the destroyed hook.
        if (component._created && !IsTransform(component)) {
            GuardedCall(&component, [&] { component.OnDestroyed(); });
        }
    }
    for (std::size_t i = 0; i < object._children.size(); ++i) DestroyTree(*object._children[i]);
    for (auto& component : object._components) {
        ForgetComponent(*component);
        component->_live = false;
        component->MarkDestroyed();
    }
    if (wasActive) ++object._deactivationCount;
    object._activeInHierarchy = false;
    object.MarkDestroyed();
}

void World::Destroy(SceneObject& object) {
    if (object.IsDestroyed()) return;
    DestroyTree(object);
    // Only the top object is moved here, as it owns its children and they are freed with it.
    _destroyedObjects.push_back(object.TakeFromSiblings());
}

void World::Destroy(Component& component) {
    if (component.IsDestroyed()) return;
    if (IsTransform(component)) {
        throw InvalidOperationError(Str("World::Destroy: the Transform of '",
                                        component.sceneObject().name(), "' cannot be removed"));
    }
    SceneObject& object = component.sceneObject();
    if (object.activeInHierarchy() && component._enabled) ComponentBecameInactive(component);
    if (component._created) GuardedCall(&component, [&] { component.OnDestroyed(); });
    // The hooks above may have destroyed this component themselves; a second pass would look for
    // it in a list it has already left.
    if (component.IsDestroyed()) return;
    ForgetComponent(component);
    component._live = false;
    component.MarkDestroyed();
    ++_deactivationEpoch;
    auto& list = object._components;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& p) { return p.get() == &component; });
    // Ownership moves to the waiting list before the erase, which would otherwise free the
    // component while its own hook may still be on the call stack.
    _destroyedComponents.push_back(std::move(*it));
    list.erase(it);
    ++object._componentsVersion;
}

void World::MarkSurvivesSceneLoad(SceneObject& object) {
    // A child cannot change scene without its parents, so the whole tree moves.
    SceneObject& root = object.transform().root().sceneObject();
    if (root._scene == _persistentScene.get()) return;
    root.MoveTo(nullptr, _persistentScene.get());
}

void World::MoveToActiveScene(const std::vector<SceneObject*>& roots) {
    // All roots are checked before the first one moves, so an exception leaves the store as it
    // was.
    for (SceneObject* root : roots) {
        if (!root || root->IsDestroyed() || root->_parent || root->_scene != _templateStore.get()) {
            throw InvalidArgumentError(Str("World::MoveToActiveScene: '",
                                           root ? root->name() : "null",
                                           "' is not a root of the template store"));
        }
    }
    for (SceneObject* root : roots) root->MoveTo(nullptr, _activeScene.get());
    for (SceneObject* root : roots) root->RefreshActiveInHierarchy();
}

void World::AddFrameStep(FramePhase phase, std::function<void()> step) {
    _steps[static_cast<int>(phase)].push_back(std::move(step));
}

void World::RunFirstFrameHooks() {
    // After the swap the pending list is empty and collects components that become active during
    // these hooks; they wait for the next frame.
    _pendingSwap.swap(_pendingFirstFrame);
    for (std::size_t i = 0; i < _pendingSwap.size(); ++i) {
        Component* component = _pendingSwap[i];
        if (!component) continue;
        component->_queuedForFirstFrame = false;
        // One that was deactivated while waiting is dropped with its queued flag cleared, so it
        // can queue again when it next becomes active.
        if (component->_started || !component->isActiveAndEnabled()) continue;
        component->_started = true;
        GuardedCall(component, [&] { component->OnFirstFrame(); });
        if (component->IsDestroyed()) continue;
        if (!(component->_flags & Component::kNoFrameHook)) {
            // FirstFrame comes before Frame, so a component gets its first per-frame hook in the
            // same frame. The stored index must match the slot, since ForgetComponent writes
            // through it.
            component->_frameListIndex = static_cast<std::int32_t>(_frameList.size());
            _frameList.push_back(component);
        }
        if (!(component->_flags & Component::kNoAfterFrameHook)) {
            component->_afterFrameListIndex = static_cast<std::int32_t>(_afterFrameList.size());
            _afterFrameList.push_back(component);
        }
    }
    _pendingSwap.clear();
}

template <bool AfterFrame>
void World::RunFrameHooks(std::vector<Component*>& list) {
    constexpr std::uint8_t noHook =
        AfterFrame ? Component::kNoAfterFrameHook : Component::kNoFrameHook;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Component* component = list[i];
        // A component that is not live is skipped but keeps its slot, so disabling and enabling it
        // does not change its turn.
        if (!component || !component->_live) continue;
        GuardedCall(component, [component] {
            if constexpr (AfterFrame) {
                component->OnAfterFrame();
            } else {
                component->OnFrame();
            }
        });
        // The slot is compared again because the hook may have destroyed the component, which has
        // then already emptied it.
        if ((component->_flags & noHook) && list[i] == component) [[unlikely]] {
            // It does not override the hook: never call it again.
            list[i] = nullptr;
            (AfterFrame ? component->_afterFrameListIndex : component->_frameListIndex) = -1;
            (AfterFrame ? _afterFrameListDirty : _frameListDirty) = true;
        }
    }
}

// Closes the gaps in place and keeps the order: A, null, B becomes A, B with indices 0 and 1. Each
// index is rewritten along with the move, or ForgetComponent would clear another component's slot.
void World::CompactList(std::vector<Component*>& list, bool afterFrame) {
    std::size_t kept = 0;
    for (Component* component : list) {
        if (!component) continue;
        (afterFrame ? component->_afterFrameListIndex : component->_frameListIndex) =
            static_cast<std::int32_t>(kept);
        list[kept++] = component;
    }
    list.resize(kept);
}

void World::RunFrame(float unscaledDelta) {
    if (_shutDown) throw InvalidOperationError("World::RunFrame: the world has been shut down");
    // The request is used up even if the game was released in the meantime; a step needs a hold
    // that is still there.
    _stepping = std::exchange(_stepRequested, false) && _pauseReasons != 0;
    const bool pausedAtStart = paused();
    unscaledDelta = pausedAtStart ? 0.f : std::max(0.f, unscaledDelta);
    const Time clocksBefore = _time;
    _time.unscaledDeltaTime = unscaledDelta;
    // The cap holds for scaled time only: with the default maximum and a scale of 2, a frame of
    // 0.5 s gives a delta of about 0.667 s, while unscaled time gains the full 0.5 s.
    _time.deltaTime = std::min(unscaledDelta, _time.maximumDeltaTime) * _time.timeScale;
    _time.time += _time.deltaTime;
    _time.unscaledTime += unscaledDelta;
    ++_time.frameCount;

    _inFrame = true;
    for (int p = 0; p < static_cast<int>(FramePhase::Count); ++p) {
        _phase = static_cast<FramePhase>(p);
        // The hold is read anew for each phase. One that starts during Frame skips the later
        // phases except Render; one released during Input lets the rest run, with a delta of 0.
        if (_phase != FramePhase::Input && paused() && _phase != FramePhase::Render) continue;
        if (_phase == FramePhase::FirstFrame) RunFirstFrameHooks();
        if (_phase == FramePhase::Frame) RunFrameHooks<false>(_frameList);
        if (_phase == FramePhase::AfterFrame) RunFrameHooks<true>(_afterFrameList);
        for (std::size_t i = 0; i < _steps[p].size(); ++i) {
            GuardedCall(nullptr, _steps[p][i]);
        }
        // Paused by what the Input phase heard: this frame is not game time.
        if (_phase == FramePhase::Input && paused() && !pausedAtStart)
            GiveBackFrameTime(clocksBefore);
    }
    _inFrame = false;
    _stepping = false;
    _phase = FramePhase::Input;

    // The scene changes only after all phases are done. The index is reset first, so a load that
    // throws is not repeated in the next frame.
    if (_pendingSceneLoad >= 0) {
        const int index = _pendingSceneLoad;
        _pendingSceneLoad = -1;
        DoLoadScene(index);
    }
    if (_frameListDirty) CompactList(_frameList, false);
    if (_afterFrameListDirty) CompactList(_afterFrameList, true);
    _frameListDirty = _afterFrameListDirty = false;
    FlushDestroyed();
}

// The frame count is not taken back, so a frame paused during Input still has its own number.
void World::GiveBackFrameTime(const Time& before) {
    _time.time = before.time;
    _time.unscaledTime = before.unscaledTime;
    _time.deltaTime = _time.unscaledDeltaTime = 0;
}

void World::SetPaused(PauseReason reason, bool held) {
    const bool wasHeld = _pauseReasons != 0;
    const std::uint8_t bit = ReasonBit(reason);
    if (held && !(_pauseReasons & bit)) _stepping = false;  // a new hold ends a step
    // Unfocused is bit 1 and Inspector bit 8. With both held the value is 9; releasing Unfocused
    // leaves 8, so the game stays paused and no listener is called.
    _pauseReasons = held ? (_pauseReasons | bit) : (_pauseReasons & ~bit);
    const bool isHeld = _pauseReasons != 0;
    if (isHeld == wasHeld) return;
    LogInfo(isHeld ? "game paused" : "game resumed");
    for (std::size_t i = 0; i < _pauseListeners.size(); ++i) {
        GuardedCall(nullptr, [&] { _pauseListeners[i](isHeld); });
    }
}

void World::AddPauseListener(std::function<void(bool paused)> listener) {
    _pauseListeners.push_back(std::move(listener));
}

void World::FlushDestroyed() {
    // Freeing may destroy more (a component's destructor); loop until both lists stay empty.
    while (!_destroyedObjects.empty() || !_destroyedComponents.empty()) {
        // The lists are moved to locals that are freed at the end of each pass, so a destructor
        // that destroys more adds to the members and not to a list being torn down.
        auto objects = std::move(_destroyedObjects);
        auto components = std::move(_destroyedComponents);
        _destroyedObjects.clear();
        _destroyedComponents.clear();
    }
}

void World::LoadScene(int buildIndex) {
    CheckIndex(buildIndex, static_cast<long long>(_buildList.size()), "World::LoadScene");
    if (_inFrame) {
        // A later call in the same frame replaces this one; only the last scene asked for is
        // loaded.
        _pendingSceneLoad = buildIndex;
    } else {
        DoLoadScene(buildIndex);
    }
}

void World::DoLoadScene(int buildIndex) {
    const std::string& path = _buildList.at(static_cast<std::size_t>(buildIndex));
    ReplaceActiveScene(buildIndex, path);
    if (!_sceneLoader)
        throw InvalidOperationError("World::LoadScene: no scene loader is installed");
    _sceneLoader(*this, path);
}

// The roots are read again after each Destroy, so objects that closing hooks add to the old scene
// are destroyed as well.
void World::ReplaceActiveScene(int buildIndex, std::string name) {
    while (!_activeScene->_roots.empty()) Destroy(*_activeScene->_roots.front());
    _activeScene = std::make_unique<Scene>(std::move(name), buildIndex, true);
}

void World::Shutdown() {
    if (_shutDown) return;
    for (Scene* scene : {_activeScene.get(), _persistentScene.get(), _templateStore.get()}) {
        while (!scene->_roots.empty()) Destroy(*scene->_roots.back());
    }
    // Objects are freed while the systems still exist, since their destructors may use them.
    FlushDestroyed();
    _shutDown = true;
    // Systems go in the reverse of the order they were made, so one that relies on an earlier
    // system is gone before it.
    for (auto it = _systemOrder.rbegin(); it != _systemOrder.rend(); ++it) _systems[*it].reset();
    _systemOrder.clear();
    for (auto& steps : _steps) steps.clear();
    _pauseListeners.clear();
    _pendingFirstFrame.clear();
    _frameList.clear();
    _afterFrameList.clear();
}

}  // namespace engine
