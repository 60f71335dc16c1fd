#pragma once
// Relays an animator's events to subscribers: an animation event that calls "OnEvent" on the
// receiver's object raises `_callback` (handlers set up in the scene) and then `onEvent` (handlers
// subscribed by code). AnimationEventReceiver<> takes no argument; AnimationEventReceiver<T> passes
// the event's parameter of type T (std::string: its string, std::int32_t: its int, float: its
// float, std::shared_ptr<engine::Asset>: its object reference) and is completed by a subclass per
// T, such as AnimationEventWithStringReceiver. Both need an animator on their object and add one
// at creation when there is none.
//
// "OnEvent" may also be sent by code (SceneObject::SendMessage) with an argument of type T; sent
// without one outside an animation event it is the engine's invalid-argument error, with an
// argument of another type its invalid-cast error.
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/animation/AnimationClip.h"
#include "engine/core/Component.h"
#include "src/Toolkit/Core/Event.h"
#include "src/Toolkit/Core/SceneEvent.h"

namespace Olvarn {

namespace detail {
// Adds an animator to the receiver's object when it has none.
void RequireAnimator(engine::Component& receiver);
// The animation event whose call is running on the receiver's animator; the invalid-argument
// error naming `receiver` when there is none.
const engine::AnimationEvent& FiringEvent(const engine::Component& receiver);
[[noreturn]] void ThrowWrongArgument(const engine::Component& receiver);

template <class T>
T ParameterOf(const engine::AnimationEvent& event) {
    if constexpr (std::is_same_v<T, std::string>) {
        return event.stringParameter;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return event.intParameter;
    } else if constexpr (std::is_same_v<T, float>) {
        return event.floatParameter;
    } else {
        static_assert(std::is_same_v<T, std::shared_ptr<engine::Asset>>,
                      "an animation event carries no such parameter");
        return event.objectReferenceParameter;
    }
}
}  // namespace detail

inline constexpr std::string_view kAnimationEventMessage = "OnEvent";

template <class T = void>
class AnimationEventReceiver : public engine::Component {
public:
    Event<T> onEvent;

    // Raises `_callback` with `arg`, then `onEvent`.
    void OnEvent(T arg) {
        _callback.Raise(arg);
        onEvent.Raise(arg);
    }

    bool HandleMessageWithArgument(std::string_view message,
                                   const engine::MessageArgument& argument) override {
        if (message != kAnimationEventMessage) return false;
        if (const T* given = std::get_if<T>(&argument)) {
            OnEvent(*given);
        } else if (std::holds_alternative<std::monostate>(argument)) {
            OnEvent(detail::ParameterOf<T>(detail::FiringEvent(*this)));
        } else {
            detail::ThrowWrongArgument(*this);
        }
        return true;
    }
    void OnCreated() override { detail::RequireAnimator(*this); }
    void VisitFields(engine::FieldVisitor& v) override { v("_callback", _callback); }

private:
    SceneEvent<T> _callback;
};

template <>
class AnimationEventReceiver<void> final : public engine::Component {
public:
    ENGINE_COMPONENT_NAMED(AnimationEventReceiver<>, "AnimationEventReceiver")

    Event<> onEvent;

    // Raises `_callback`, then `onEvent`.
    void OnEvent() {
        _callback.Raise();
        onEvent.Raise();
    }

    // Any argument is ignored.
    bool HandleMessageWithArgument(std::string_view message,
                                   const engine::MessageArgument& argument) override {
        (void)argument;
        if (message != kAnimationEventMessage) return false;
        OnEvent();
        return true;
    }
    void OnCreated() override { detail::RequireAnimator(*this); }
    void VisitFields(engine::FieldVisitor& v) override { v("_callback", _callback); }

private:
    SceneEvent<> _callback;
};

class AnimationEventWithStringReceiver final : public AnimationEventReceiver<std::string> {
public:
    ENGINE_COMPONENT(AnimationEventWithStringReceiver)
};

}  // namespace Olvarn
