#include "src/Toolkit/Input/TouchControlListener.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace Olvarn {
namespace {

using Delegate = TouchController::PointerEventDelegate;

// The controller's event for each handler interface, and how that interface takes it.
template <class Handler>
struct Route;
template <>
struct Route<engine::PointerDownHandler> {
    static Delegate& Of(TouchController& c) { return c.onPointerDownEvent; }
    static void Call(engine::PointerDownHandler& h, engine::PointerEventData& e) { h.OnPointerDown(e); }
};
template <>
struct Route<engine::BeginDragHandler> {
    static Delegate& Of(TouchController& c) { return c.onBeginDragEvent; }
    static void Call(engine::BeginDragHandler& h, engine::PointerEventData& e) { h.OnBeginDrag(e); }
};
template <>
struct Route<engine::DragHandler> {
    static Delegate& Of(TouchController& c) { return c.onDragEvent; }
    static void Call(engine::DragHandler& h, engine::PointerEventData& e) { h.OnDrag(e); }
};
template <>
struct Route<engine::EndDragHandler> {
    static Delegate& Of(TouchController& c) { return c.onEndDragEvent; }
    static void Call(engine::EndDragHandler& h, engine::PointerEventData& e) { h.OnEndDrag(e); }
};
template <>
struct Route<engine::PointerUpHandler> {
    static Delegate& Of(TouchController& c) { return c.onPointerUpEvent; }
    static void Call(engine::PointerUpHandler& h, engine::PointerEventData& e) { h.OnPointerUp(e); }
};

template <class Handler>
std::optional<Delegate::Token> Connect(engine::SceneObject& object, TouchController& controller) {
    Handler* handler = object.GetComponent<Handler>();
    if (!handler) return std::nullopt;
    // A handle, so a handler destroyed before the listener fails as a destroyed object.
    return Route<Handler>::Of(controller).Subscribe(
        [target = engine::Handle<Handler>(handler)](engine::PointerEventData& e) { Route<Handler>::Call(*target, e); });
}

template <class Handler>
void Disconnect(TouchController& controller, const std::optional<Delegate::Token>& token) {
    if (token) Route<Handler>::Of(controller).Unsubscribe(*token);
}

}  // namespace

void TouchControlListener::OnFirstFrame() {
    _controller = world().FindObjectOfType<TouchController>();
    if (!_controller) return;
    TouchController& c = *_controller;
    engine::SceneObject& self = sceneObject();
    _tokens = {Connect<engine::PointerDownHandler>(self, c), Connect<engine::BeginDragHandler>(self, c),
               Connect<engine::DragHandler>(self, c), Connect<engine::EndDragHandler>(self, c),
               Connect<engine::PointerUpHandler>(self, c)};
}

void TouchControlListener::OnDestroyed() {
    TouchController* c = _controller.get();
    if (!c) return;
    Disconnect<engine::PointerDownHandler>(*c, _tokens[0]);
    Disconnect<engine::BeginDragHandler>(*c, _tokens[1]);
    Disconnect<engine::DragHandler>(*c, _tokens[2]);
    Disconnect<engine::EndDragHandler>(*c, _tokens[3]);
    Disconnect<engine::PointerUpHandler>(*c, _tokens[4]);
    _tokens = {};
}

}  // namespace Olvarn
