/*
 * Pointer callbacks first bring the pointer list up to date and then raise the matching event, so
 * subscribers already see the new state; the end of a drag leaves the list as it is. OnFrame reads
 * that list to measure the pinch, then samples the key that decides whether later presses and
 * drags get a mirrored twin. A twin is tied to its real pointer only by its id, the real id minus
 * a fixed offset.
 */
#include "src/Toolkit/Input/TouchController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "src/Toolkit/Input/PointerUtils.h"

namespace Olvarn {

// The values are copied beside the handle because the accessors fall back on them once the record
// is gone.
TrackedPointer::TrackedPointer(engine::PointerEventData& record)
    : _record(record),
      _pointerId(record.pointerId()),
      _position(record.position()),
      _pressPosition(record.pressPosition()),
      _delta(record.delta()) {}

// _record stays unset, which marks the pointer as virtual and makes the accessors return the
// stored values.
TrackedPointer::TrackedPointer(int virtualPointerId, engine::Vec2 position) noexcept
    : _pointerId(virtualPointerId), _position(position), _pressPosition(position) {}

engine::Vec2 TrackedPointer::position() const noexcept {
    const engine::PointerEventData* live = _record.get();
    return live ? live->position() : _position;
}
engine::Vec2 TrackedPointer::pressPosition() const noexcept {
    const engine::PointerEventData* live = _record.get();
    return live ? live->pressPosition() : _pressPosition;
}
engine::Vec2 TrackedPointer::delta() const noexcept {
    const engine::PointerEventData* live = _record.get();
    return live ? live->delta() : _delta;
}

void TouchController::VisitFields(engine::FieldVisitor& v) {
    v("_virtualMultiTouchKeyCode", _virtualMultiTouchKeyCode);
    v("_pinchClearance", _pinchClearance);
}

bool TouchController::RemovePointerEvent(int pointerId) {
    return std::erase_if(_pointerEvents, [pointerId](const TrackedPointer& p) {
               return p.pointerId() == pointerId;
           }) > 0;
}

void TouchController::RemovePinchPointer(int pointerId) {
    std::erase_if(_pinchPointers,
                  [pointerId](const TrackedPointer& p) { return p.pointerId() == pointerId; });
}

bool TouchController::IsPinchPointer(int pointerId) const noexcept {
    return std::any_of(_pinchPointers.begin(), _pinchPointers.end(),
                       [pointerId](const TrackedPointer& p) { return p.pointerId() == pointerId; });
}

TrackedPointer TouchController::CreateVirtualPointer(const engine::PointerEventData& record) {
    // Mirrored through the integer centre of the screen, so an odd side mirrors onto whole pixels.
    const engine::Vec2 centre{static_cast<float>(engine::Screen::width() / 2),
                              static_cast<float>(engine::Screen::height() / 2)};
    const engine::Vec2 p = record.position();
    // On a 1920 x 1080 screen the centre is (960, 540), so a pointer at (1000, 500) gets its twin
    // at (920, 580).
    return {GenerateVirtualPointerId(record.pointerId()), p - (p - centre) * 2.f};
}

void TouchController::AddPointerEvent(engine::PointerEventData& record) {
    // Erasing before appending keeps one entry per id; without it every drag event would add a
    // duplicate.
    RemovePointerEvent(record.pointerId());
    _pointerEvents.emplace_back(record);
    if (!_virtualMultiTouch) return;
    TrackedPointer twin = CreateVirtualPointer(record);
    RemovePointerEvent(twin.pointerId());
    _pointerEvents.push_back(twin);
}

void TouchController::RaiseIfHeard(PointerEventDelegate& event, engine::PointerEventData& record) {
    if (!event.empty()) event.Raise(record);
}

void TouchController::OnPointerDown(engine::PointerEventData& record) {
    AddPointerEvent(record);
    RaiseIfHeard(onPointerDownEvent, record);
}

void TouchController::OnBeginDrag(engine::PointerEventData& record) {
    AddPointerEvent(record);
    RaiseIfHeard(onBeginDragEvent, record);
}

void TouchController::OnDrag(engine::PointerEventData& record) {
    AddPointerEvent(record);
    RaiseIfHeard(onDragEvent, record);
}

// The pointer stays down until its release.
void TouchController::OnEndDrag(engine::PointerEventData& record) {
    RaiseIfHeard(onEndDragEvent, record);
}

void TouchController::OnPointerUp(engine::PointerEventData& record) {
    const int id = record.pointerId();
    RemovePointerEvent(id);
    RemovePinchPointer(id);
    // The twin is removed without checking the key, which may have been let go since the press;
    // the twin would otherwise stay in the list. If there is no twin, nothing is erased.
    const int twin = GenerateVirtualPointerId(id);
    RemovePointerEvent(twin);
    RemovePinchPointer(twin);
    RaiseIfHeard(onPointerUpEvent, record);
}

void TouchController::OnFrame() {
    if (_pointerEvents.size() >= 2) {
        // These are copies, so they stay valid even if a pinch subscriber changes the list through
        // AddPointerEvent.
        const TrackedPointer a = _pointerEvents[0];
        const TrackedPointer b = _pointerEvents[1];
        // Membership is tested by id, since drags keep reordering the list and the pair may come
        // up swapped.
        if (IsPinchPointer(a.pointerId()) && IsPinchPointer(b.pointerId())) {
            const float distance =
                glm::distance(Utils::CalcNormalizedPosition(a), Utils::CalcNormalizedPosition(b));
            // The clearance is compared with the previous distance, not with the change. With a
            // clearance of 0.1, going from 0.30 to 0.35 raises about 0.05, while going from 0.05
            // to 0.30 raises nothing and only stores 0.30.
            if (_pinchDistance != 0 && std::abs(_pinchDistance) > _pinchClearance &&
                !onPinchEvent.empty()) {
                onPinchEvent.Raise(distance - _pinchDistance);
            }
            _pinchDistance = distance;
        }
        // A new pair is only registered now; its distance is first measured next frame.
        _pinchPointers.assign({a, b});
    } else if (!_pinchPointers.empty()) {
        _pinchPointers.clear();
        _pinchDistance = 0;
    }
    // Sampled last, so a press or drag gets a twin according to the key state at the latest
    // OnFrame.
    _virtualMultiTouch = world().System<engine::InputSystem>().KeyHeld(_virtualMultiTouchKeyCode);
}

}  // namespace Olvarn
