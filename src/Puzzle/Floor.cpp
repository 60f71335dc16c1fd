#include "src/Puzzle/Floor.h"

#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenShortcuts.h"
#include "src/Puzzle/PuzzleLayers.h"

namespace MorvanePuzzle {

bool Floor::CanPlace() {
    static const engine::LayerMask ground =
        engine::Layers::Mask({PuzzleLayers::kFloor, PuzzleLayers::kArea, PuzzleLayers::kIsland});
    const engine::Ray down{transform().position() + engine::Vec3(0, 1, 0), engine::Vec3(0, -1, 0)};
    // Every hit, passing over the cell's own collider: switching it off for the ray instead
    // takes it out of the physics world and back, cell by cell.
    thread_local std::vector<engine::RaycastHit> hits;
    engine::Physics::RaycastAll(down, hits, 10.f, ground);
    const engine::Collider* own = _collider().get();
    for (const engine::RaycastHit& hit : hits) {
        if (hit.collider != own)
            return hit.collider->sceneObject().layer() == PuzzleLayers::Layer(PuzzleLayers::kArea);
    }
    return false;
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
