#include "src/Toolkit/Visuals/Tilter.h"

#include "engine/core/Transform.h"

namespace Olvarn {

void Tilter::OnAfterFrame() {
    engine::Transform& own = transform();
    own.SetLocalRotation(engine::Quat{1, 0, 0, 0});
    // A turn about the world axes applies before (to the left of) the current world rotation.
    own.SetRotation(engine::QuatFromEulerDegrees(_tiltRotate) * own.rotation());
}

}  // namespace Olvarn
