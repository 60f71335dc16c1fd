/*
 * Forwards a touch controller's pointer events to handler components on the listener's own object.
 * Each Route fixes a handler interface, a controller event and the method to call at compile time.
 * Its Connect subscribes on the first frame and returns a token, and its Disconnect gives that
 * token back when the listener is destroyed.
 */
#include "src/Toolkit/Input/TouchControlListener.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace Olvarn {
namespace {

using Delegate = TouchController::PointerEventDelegate;

// One connection: the handler interface, the controller's event it listens to, its handler.
template <class Handler, Delegate TouchController::*event,
          void (Handler::*handle)(engine::PointerEventData&)>
struct Route {
    static std::optional<Delegate::Token> Connect(engine::SceneObject& object,
                                                  TouchController& controller) {
        Handler* handler = object.GetComponent<Handler>();
        // An empty token marks an event that the object does not handle, and Disconnect skips it.
        if (!handler) return std::nullopt;
        // A handle, so a handler destroyed before the listener fails as a destroyed object.
        return (controller.*event)
            .Subscribe([target = engine::Handle<Handler>(handler)](engine::PointerEventData& e) {
                ((*target).*handle)(e);
            });
    }
    static void Disconnect(TouchController& controller,
                           const std::optional<Delegate::Token>& token) {
        if (token) (controller.*event).Unsubscribe(*token);
    }
};

using Down = Route<engine::PointerDownHandler, &TouchController::onPointerDownEvent,
                   &engine::PointerDownHandler::OnPointerDown>;
using Begin = Route<engine::BeginDragHandler, &TouchController::onBeginDragEvent,
                    &engine::BeginDragHandler::OnBeginDrag>;
using Drag =
    Route<engine::DragHandler, &TouchController::onDragEvent, &engine::DragHandler::OnDrag>;
using End = Route<engine::EndDragHandler, &TouchController::onEndDragEvent,
                  &engine::EndDragHandler::OnEndDrag>;
using Up = Route<engine::PointerUpHandler, &TouchController::onPointerUpEvent,
                 &engine::PointerUpHandler::OnPointerUp>;

}  // namespace

void TouchControlListener::OnFirstFrame() {
    _controller = world().FindObjectOfType<TouchController>();
    if (!_controller) return;
    TouchController& c = *_controller;
    engine::SceneObject& self = sceneObject();
    // The position in this list is the only link between a token and its event, so the order must
    // match the indices in OnDestroyed.
    _tokens = {Down::Connect(self, c), Begin::Connect(self, c), Drag::Connect(self, c),
               End::Connect(self, c), Up::Connect(self, c)};
}

void TouchControlListener::OnDestroyed() {
    TouchController* c = _controller.get();
    // Also covers a listener that found no controller or was destroyed before its first frame: no
    // tokens were taken then.
    if (!c) return;
    Down::Disconnect(*c, _tokens[0]);
    Begin::Disconnect(*c, _tokens[1]);
    Drag::Disconnect(*c, _tokens[2]);
    End::Disconnect(*c, _tokens[3]);
    Up::Disconnect(*c, _tokens[4]);
    // Emptied so that a repeated call would not unsubscribe the same tokens twice.
    _tokens = {};
}

}  // namespace Olvarn
