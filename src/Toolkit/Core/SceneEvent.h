#pragma once
// An event whose handlers a designer sets up in the scene data, beside those code subscribes.
// Each saved call names a target object and a message; raising the event sends the message to
// the target (SceneObject::SendMessage, with the event's argument when it has one), call by call
// in the saved order, and then calls the code's subscribers. In a data file:
//
//   "_onOpen": {"calls": [{"target": {"ref": "Pages/Debug/Counter"}, "message": "Opened"}]}
//
// A call whose target was never set or is gone raises the engine's null-reference or
// destroyed-object error (the rest of the calls are not made); a message that no component of
// the target handles is logged as a warning naming the target and the message.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "src/Toolkit/Core/Event.h"

namespace Olvarn {

struct SceneEventCall {
    engine::Handle<engine::SceneObject> target;
    std::string message;

    // Sends the message with `argument` (std::monostate: none).
    void Send(const engine::MessageArgument& argument) const;
    void VisitFields(engine::FieldVisitor& v) {
        v("target", target);
        v("message", message);
    }
};

// Args: nothing, or one type that a message argument holds (bool, std::int32_t, float,
// std::string, std::shared_ptr<engine::Asset>, engine::EngineObject*).
template <class... Args>
class SceneEvent {
    static_assert(sizeof...(Args) <= 1, "a scene event carries at most one argument");

public:
    using Token = typename Event<Args...>::Token;

    // Code's subscribers, called after the saved calls.
    Token Subscribe(std::function<void(Args...)> subscriber) {
        return _subscribers.Subscribe(std::move(subscriber));
    }
    bool Unsubscribe(Token token) { return _subscribers.Unsubscribe(token); }

    void Raise(Args... args) {
        const engine::MessageArgument argument{args...};
        for (const SceneEventCall& call : _calls) call.Send(argument);
        _subscribers.Raise(args...);
    }

    [[nodiscard]] std::vector<SceneEventCall>& calls() noexcept { return _calls; }
    [[nodiscard]] const std::vector<SceneEventCall>& calls() const noexcept { return _calls; }
    void VisitFields(engine::FieldVisitor& v) { v("calls", _calls); }

private:
    std::vector<SceneEventCall> _calls;
    Event<Args...> _subscribers;
};

}  // namespace Olvarn
