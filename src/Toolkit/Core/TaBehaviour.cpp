/*
 * Runs the field-cached lookups for three component types; a search that finds nothing leaves its
 * handle unset, so each further call searches the object again.
 */
#include "src/Toolkit/Core/TaBehaviour.h"

#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace Olvarn {

engine::Handle<engine::RigidBody> TaBehaviour::_rigidbody() {
    return ReturnOrGet(_rigidbodyInternal);
}

engine::Handle<engine::Collider> TaBehaviour::_collider() {
    return ReturnOrGet(_colliderInternal);
}

engine::Handle<engine::Animator> TaBehaviour::_animator() {
    return ReturnOrGetChildren(_animatorInternal);
}

}  // namespace Olvarn
