#pragma once
// Receives the pointer events of the area it covers (the object it sits on, hit through a
// raycaster), keeps the pointers that are down, re-publishes every event to subscribers and
// measures two-pointer pinches. While its key is held, each press or drag also makes a virtual
// second pointer mirrored through the screen centre, so a pinch can be tried with one mouse.
//
// Pinches: every frame with two or more pointers down, the first two of the list (those whose
// latest event is oldest) form the pair. A new pair is registered on one frame, measured on the
// next, and from then on each frame raises onPinchEvent with the change of their distance (in
// normalised screen units) once the distance measured before exceeds the clearance. With fewer
// than two pointers the pinch state is cleared.
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Key.h"
#include "engine/input/PointerHandlers.h"
#include "src/Toolkit/Core/Event.h"

namespace Olvarn {

// One pointer the controller tracks: a real pointer, whose values are read live from the pointer
// system's record, or a virtual one, which has an id and a position and every other value at its
// default (no movement, pressed where it is).
class TrackedPointer {
public:
    explicit TrackedPointer(engine::PointerEventData& record);
    TrackedPointer(int virtualPointerId, engine::Vec2 position) noexcept;

    [[nodiscard]] int pointerId() const noexcept { return _pointerId; }
    [[nodiscard]] bool isVirtual() const noexcept { return !_record.IsSet(); }
    // The pointer system's record of a real pointer; nullptr for a virtual one, or once the
    // record is gone (its release never reached the controller).
    [[nodiscard]] engine::PointerEventData* record() const noexcept { return _record.get(); }
    // Screen pixels. A real pointer whose record is gone keeps the values of its last event.
    [[nodiscard]] engine::Vec2 position() const noexcept;
    [[nodiscard]] engine::Vec2 pressPosition() const noexcept;
    [[nodiscard]] engine::Vec2 delta() const noexcept;

private:
    engine::Handle<engine::PointerEventData> _record;
    int _pointerId;
    engine::Vec2 _position;
    engine::Vec2 _pressPosition;
    engine::Vec2 _delta{0, 0};
};

class TouchController final : public engine::Component,
                              public engine::PointerDownHandler,
                              public engine::BeginDragHandler,
                              public engine::DragHandler,
                              public engine::EndDragHandler,
                              public engine::PointerUpHandler {
public:
    ENGINE_COMPONENT(TouchController)
    static constexpr int kVirtualPointerIdOffset = 1073741824;  // 2^30

    using PointerEventDelegate = Event<engine::PointerEventData&>;
    using PinchEvent = Event<float>;

    PointerEventDelegate onPointerDownEvent;
    PointerEventDelegate onBeginDragEvent;
    PointerEventDelegate onDragEvent;
    PointerEventDelegate onEndDragEvent;
    PointerEventDelegate onPointerUpEvent;
    // The pinch distance now minus the one measured on the frame before (positive: apart).
    PinchEvent onPinchEvent;

    // The pointers down, oldest latest event first; virtual ones right after their real one.
    [[nodiscard]] const std::vector<TrackedPointer>& pointerEvents() const noexcept {
        return _pointerEvents;
    }
    // The pair being tracked for a pinch (none, or two).
    [[nodiscard]] const std::vector<TrackedPointer>& pinchPointers() const noexcept {
        return _pinchPointers;
    }
    // The distance measured on the previous frame; 0 before any measurement.
    [[nodiscard]] float pinchDistance() const noexcept { return _pinchDistance; }
    [[nodiscard]] bool virtualMultiTouch() const noexcept { return _virtualMultiTouch; }
    [[nodiscard]] engine::Key virtualMultiTouchKeyCode() const noexcept {
        return _virtualMultiTouchKeyCode;
    }
    [[nodiscard]] float pinchClearance() const noexcept { return _pinchClearance; }

    // Puts the pointer at the end of the list (replacing its older entry), then, while virtual
    // pointers are on, its mirrored twin after it.
    void AddPointerEvent(engine::PointerEventData& record);

    void OnPointerDown(engine::PointerEventData& record) override;
    void OnBeginDrag(engine::PointerEventData& record) override;
    void OnDrag(engine::PointerEventData& record) override;
    void OnEndDrag(engine::PointerEventData& record) override;
    void OnPointerUp(engine::PointerEventData& record) override;
    void OnFrame() override;

    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    bool RemovePointerEvent(int pointerId);
    [[nodiscard]] static TrackedPointer CreateVirtualPointer(
        const engine::PointerEventData& record);
    [[nodiscard]] static int GenerateVirtualPointerId(int pointerId) noexcept {
        return pointerId - kVirtualPointerIdOffset;
    }
    void RemovePinchPointer(int pointerId);
    [[nodiscard]] bool IsPinchPointer(int pointerId) const noexcept;
    static void RaiseIfHeard(PointerEventDelegate& event, engine::PointerEventData& record);

    std::vector<TrackedPointer> _pointerEvents;
    std::vector<TrackedPointer> _pinchPointers;
    bool _virtualMultiTouch = false;
    engine::Key _virtualMultiTouchKeyCode = engine::Key::G;
    float _pinchClearance = 0.1f;
    float _pinchDistance = 0;
};

}  // namespace Olvarn
