/*
 * Turns a pointer position into at most one hit: the position is checked against the camera's
 * pixel rectangle, made into a ray and cast against the layers of finalEventMask. The camera is
 * looked up on the object at each call, so no pointer to it is kept.
 */
#include "engine/input/PhysicsRaycaster.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace engine {

void PhysicsRaycaster::VisitFields(FieldVisitor& v) {
    v("_eventMask", _eventMask);
    v("_hitTriggers", _hitTriggers);
}

Camera* PhysicsRaycaster::eventCamera() const {
    return sceneObject().GetComponent<Camera>();
}

LayerMask PhysicsRaycaster::finalEventMask() const {
    const Camera* camera = eventCamera();
    // Event mask 0b0110 with culling mask 0b0011 leaves 0b0010.
    return camera ? eventMask() & camera->cullingMask() : 0;
}

void PhysicsRaycaster::Raycast(const PointerEventData& pointer,
                               std::vector<RaycastResult>& results) {
    const Camera* camera = eventCamera();
    if (!camera || !camera->isActiveAndEnabled()) return;
    const Vec2 at = pointer.position();
    const Vec4 rect = camera->pixelRect();
    if (at.x < rect.x || at.y < rect.y || at.x > rect.x + rect.z || at.y > rect.y + rect.w) return;

    const Ray ray = camera->ScreenPointToRay(at);
    RaycastHit hit;
    // Measured from the near plane: planes at 1 and 100 give 99 units along the ray.
    const float length = camera->farClip() - camera->nearClip();
    const auto triggers = _hitTriggers ? TriggerHandling::Collide : TriggerHandling::Ignore;
    if (!Physics::Raycast(ray, hit, length, finalEventMask(), triggers)) return;

    RaycastResult result;
    result.object = Handle<SceneObject>(&hit.collider->sceneObject());
    result.distance = hit.distance;
    result.worldPosition = hit.point;
    result.worldNormal = hit.normal;
    results.push_back(result);
}

}  // namespace engine
