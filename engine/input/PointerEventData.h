#pragma once
// What the pointer system tells raycasters and handlers about a pointer: one record per pointer
// (the mouse, each touch), kept from the pointer's appearance to its disappearance and updated
// in place every pass. Keep a Handle<PointerEventData> to a record, not a reference: a touch's
// record is destroyed after its release pass.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Fwd.h"

namespace engine {

// One hit of one raycaster. Results of a pass are sorted by the pointer system (see
// PointerSystem::Raycast); the first is the pointer's current hit. The pointer system fills
// `raycaster`, `screenPosition` and `index`; a raycaster fills the rest.
struct RaycastResult {
    Handle<SceneObject> object;   // what was hit
    Handle<Raycaster> raycaster;  // who reported it
    float distance = 0;           // world units from the ray origin (0 for flat UI)
    Vec3 worldPosition{0, 0, 0};
    Vec3 worldNormal{0, 0, 0};
    Vec2 screenPosition{0, 0};  // the pointer position it was cast from
    int sortingOrder = 0;       // higher first (e.g. a canvas' order), before depth
    int depth = 0;              // higher first (e.g. a UI element's draw depth)
    int index = 0;              // order of appending within the pass

    [[nodiscard]] bool isValid() const noexcept { return object.IsAlive(); }
};

// Base of every event record handed to handlers.
class EventData : public EngineObject {
public:
    ~EventData() override = default;
};

class PointerEventData final : public EventData {
public:
    // The pointer system makes the records of real pointers; code may make its own (a mirrored
    // virtual pointer, say) with an id and a position, every other field at its default.
    explicit PointerEventData(int pointerId = 0, Vec2 position = {0, 0}) noexcept
        : _pointerId(pointerId), _position(position), _pressPosition(position) {}

    [[nodiscard]] int pointerId() const noexcept { return _pointerId; }
    [[nodiscard]] bool isMouse() const noexcept { return _pointerId == -1; }
    // Screen pixels from the lower left, y up.
    [[nodiscard]] Vec2 position() const noexcept { return _position; }
    // Moved since the last pass.
    [[nodiscard]] Vec2 delta() const noexcept { return _delta; }
    // Where the current (or last) press began.
    [[nodiscard]] Vec2 pressPosition() const noexcept { return _pressPosition; }

    // The button or finger is down.
    [[nodiscard]] bool pressed() const noexcept { return _pressed; }
    // The click flag: true from the pass of a press while it still counts as a click. It turns
    // off when the press moves the drag threshold, when it is released away from the press
    // object, and after its release has been delivered; so a release handler reads true for a
    // click and false for the end of a drag.
    [[nodiscard]] bool clickCandidate() const noexcept { return _clickCandidate; }
    // A drag has begun and not yet ended.
    [[nodiscard]] bool dragging() const noexcept { return _dragging; }

    // The first result of this pass (invalid when nothing was hit).
    [[nodiscard]] const RaycastResult& currentRaycast() const noexcept { return _currentRaycast; }
    // The current raycast of the pass in which the press began.
    [[nodiscard]] const RaycastResult& pressRaycast() const noexcept { return _pressRaycast; }

    // The object whose press handler took the press (or, without one, whose release handler
    // will take the release); empty when none.
    [[nodiscard]] const Handle<SceneObject>& pressObject() const noexcept { return _pressObject; }
    // The object that receives this press's drag events wherever the pointer goes.
    [[nodiscard]] const Handle<SceneObject>& dragObject() const noexcept { return _dragObject; }
    // The objects the pointer is over: the current hit and its ancestors, hit first.
    [[nodiscard]] const std::vector<Handle<SceneObject>>& hovered() const noexcept {
        return _hovered;
    }

private:
    friend class PointerSystem;

    int _pointerId = 0;
    Vec2 _position{0, 0};
    Vec2 _delta{0, 0};
    Vec2 _pressPosition{0, 0};
    bool _pressed = false;
    bool _clickCandidate = false;
    bool _dragging = false;
    RaycastResult _currentRaycast;
    RaycastResult _pressRaycast;
    Handle<SceneObject> _pressObject;
    Handle<SceneObject> _dragObject;
    std::vector<Handle<SceneObject>> _hovered;
    std::vector<Handle<SceneObject>> _hoveredNext;  // scratch of the hover update
    void Retire() noexcept { MarkDestroyed(); }
};

}  // namespace engine
