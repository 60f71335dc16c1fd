#pragma once
// The raycaster of the 3D scene: put it on an object with a Camera. For each pointer inside the
// camera's pixel rectangle it casts the camera's ray through the pointer from the near to the
// far clip plane and reports the nearest collider hit on a layer both in its event mask and in
// the camera's culling mask. Trigger colliders are skipped unless `_hitTriggers` is set.
#include <cstdint>

#include "engine/core/Layers.h"
#include "engine/input/Raycaster.h"

namespace engine {

class PhysicsRaycaster final : public Raycaster {
public:
    ENGINE_COMPONENT(PhysicsRaycaster)

    [[nodiscard]] LayerMask eventMask() const noexcept {
        return static_cast<LayerMask>(_eventMask);
    }
    void SetEventMask(LayerMask mask) { _eventMask = static_cast<std::int32_t>(mask); }
    [[nodiscard]] bool hitTriggers() const noexcept { return _hitTriggers; }
    void SetHitTriggers(bool hit) { _hitTriggers = hit; }
    // The layers actually tested: the event mask within the camera's culling mask.
    [[nodiscard]] LayerMask finalEventMask() const;

    // The Camera on this object (nullptr without one: the raycaster then hits nothing).
    [[nodiscard]] Camera* eventCamera() const override;
    void Raycast(const PointerEventData& pointer, std::vector<RaycastResult>& results) override;
    void VisitFields(FieldVisitor& v) override;

private:
    std::int32_t _eventMask = -1;  // every layer; saved as an int32 bit pattern
    bool _hitTriggers = false;
};

}  // namespace engine
