#pragma once
// Interfaces a component implements to receive pointer events. The pointer system hands each
// event to every active and enabled component implementing the interface on the target object
// (in component order), or, for press targets, on the nearest ancestor that has one (see
// PointerSystem).
// Errors a handler throws are logged and the pass goes on.
#include "engine/input/PointerEventData.h"

namespace engine {

// A pointer pressed on the object.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& pointer) = 0;
};

// The pointer whose press went to this object was released, wherever it is now.
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& pointer) = 0;
};

// The pressed pointer moved beyond the drag threshold; sent once, before the first drag event.
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& pointer) = 0;
};

// The dragging pointer moved; implementing it makes the object a drag target.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(PointerEventData& pointer) = 0;
};

// The dragging pointer was released (sent before the release event).
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& pointer) = 0;
};

// The pointer came over the object or one of its descendants.
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& pointer) = 0;
};

// The pointer left the object and its descendants (a touch also leaves when it is lifted).
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& pointer) = 0;
};

}  // namespace engine
