#pragma once
// Components: behaviour attached to a scene object, with lifecycle hooks the engine calls.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Commands.h"
#include "engine/core/Fields.h"
#include "engine/core/Fwd.h"
#include "engine/core/Object.h"

namespace engine {

// The physics module sits above this one; its collision hooks only name these.
class Collider;
struct Collision;

// Declares a component type's name (used by data files and logs) and its empty copy (used by
// instancing). Put it in the public part of every concrete component class.
#define ENGINE_COMPONENT(ClassName) ENGINE_COMPONENT_NAMED(ClassName, #ClassName)
// The same under another name, for a type whose class name another type already uses
// ("Olvarn.HiddenCommand").
#define ENGINE_COMPONENT_NAMED(ClassName, TypeName)                     \
    static constexpr const char* kTypeName = TypeName;                  \
    const char* typeName() const noexcept override {                    \
        return kTypeName;                                               \
    }                                                                   \
    std::unique_ptr<::engine::Component> CreateEmpty() const override { \
        return std::make_unique<ClassName>();                           \
    }

// The argument a message by name carries: none, a number, a text, an asset or an engine object
// (valid while the message is handled).
using MessageArgument = std::variant<std::monostate, bool, std::int32_t, float, std::string,
                                     std::shared_ptr<Asset>, EngineObject*>;

class Component : public EngineObject {
public:
    Component() = default;
    ~Component() override;

    [[nodiscard]] virtual const char* typeName() const noexcept = 0;
    // A fresh component of the same type with default fields, for instancing.
    [[nodiscard]] virtual std::unique_ptr<Component> CreateEmpty() const = 0;
    // Lists the saved settings; derived types call their base first.
    virtual void VisitFields(FieldVisitor& visitor) { (void)visitor; }
    // Lists the commands designers can run (engine/core/Commands.h); derived types call their
    // base first.
    virtual void ListCommands(CommandList& commands) { (void)commands; }
    // Draws the component's gizmos (engine::Gizmos) while the inspector shows them.
    virtual void OnDrawGizmos() {}
    // A method invoked by name (messages, animation events). True when handled.
    virtual bool HandleMessage(std::string_view message) {
        (void)message;
        return false;
    }
    // The same with an argument; components that take none handle it as HandleMessage.
    virtual bool HandleMessageWithArgument(std::string_view message,
                                           const MessageArgument& argument) {
        (void)argument;
        return HandleMessage(message);
    }

    [[nodiscard]] SceneObject& sceneObject() const noexcept { return *_object; }
    [[nodiscard]] Transform& transform() const noexcept;
    [[nodiscard]] World& world() const noexcept;

    [[nodiscard]] bool enabled() const noexcept { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy.
    [[nodiscard]] bool isActiveAndEnabled() const noexcept { return _live; }
    // Whether the created hook has run (it runs the first time the object is active).
    [[nodiscard]] bool isCreated() const noexcept { return _created; }

    // --- Hooks, called by the engine. Errors thrown here are logged and the frame goes on. ---
    virtual void OnCreated() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    // Before the first per-frame call, once, while enabled and active.
    virtual void OnFirstFrame() {}
    // Per frame. Components that do not override it are never called again.
    virtual void OnFrame() { _flags |= kNoFrameHook; }
    // After every per-frame call and the frame's routines, tweens, agents and animators.
    virtual void OnAfterFrame() { _flags |= kNoAfterFrameHook; }
    virtual void OnDestroyed() {}
    virtual void OnTriggerBegin(Collider& other) { (void)other; }
    virtual void OnTriggerEnd(Collider& other) { (void)other; }
    virtual void OnCollisionBegin(const Collision& collision) { (void)collision; }
    virtual void OnCollisionEnd(const Collision& collision) { (void)collision; }

private:
    friend class SceneObject;
    friend class World;
    friend class ComponentLifecycle;

    static constexpr std::uint8_t kNoFrameHook = 1;
    static constexpr std::uint8_t kNoAfterFrameHook = 2;

    SceneObject* _object = nullptr;
    bool _enabled = true;
    bool _created = false;
    bool _started = false;
    bool _queuedForFirstFrame = false;
    bool _live =
        false;  // enabled, active in the hierarchy and not destroyed: the frame loop's test
    std::uint8_t _flags = 0;
    std::int32_t _frameListIndex = -1;
    std::int32_t _afterFrameListIndex = -1;
};

}  // namespace engine
