#include "src/Puzzle/Floor.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenShortcuts.h"
#include "src/Puzzle/PuzzleLayers.h"

namespace MorvanePuzzle {

bool Floor::CanPlace() {
    engine::Collider& own = *_collider();
    // The cell must not see itself; re-enabled on every path, errors included.
    struct Reenable {
        engine::Collider& collider;
        ~Reenable() { collider.SetEnabled(true); }
    } reenable{own};
    own.SetEnabled(false);

    static const engine::LayerMask ground =
        engine::Layers::Mask({PuzzleLayers::kFloor, PuzzleLayers::kArea, PuzzleLayers::kIsland});
    const engine::Ray down{transform().position() + engine::Vec3(0, 1, 0), engine::Vec3(0, -1, 0)};
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(down, hit, 10.f, ground)) return false;
    return hit.collider->sceneObject().layer() == PuzzleLayers::Layer(PuzzleLayers::kArea);
}

void Floor::Play(engine::Vec3 point) {
    engine::Transform& root = *_animationRoot;
    engine::KillTweensOf(root);
    const engine::Vec3 at = transform().position();
    const float distance = glm::length(engine::Vec2(at.x - point.x, at.z - point.z));
    engine::DOPunchPosition(root, {0, 0.5f, 0}, 0.5f, 10, 1.f)
        .SetEase(engine::Ease::OutBounce)
        .SetDelay(0.1f * distance);
}

void Floor::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_animationRoot", _animationRoot);
    visitor("_size", _size);
}

}  // namespace MorvanePuzzle
