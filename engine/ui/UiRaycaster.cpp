/*
 * Answers a pointer query for the root canvas above this component: it climbs to that canvas, lets
 * UiSystem hit-test the graphics, and turns each hit into a RaycastResult appended to the caller's
 * list.
 */
#include "engine/ui/UiRaycaster.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void UiRaycaster::Raycast(const PointerEventData& pointer, std::vector<RaycastResult>& results) {
    Canvas* canvas = sceneObject().GetComponentInParent<Canvas>();
    // The root canvas holds the whole tree that draws together.
    while (canvas && !canvas->isRootCanvas())
        canvas = canvas->sceneObject().parent()->GetComponentInParent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    // RaycastCanvas appends without clearing, so the previous query's hits must go first.
    _hitsInternal.clear();
    world().System<UiSystem>().RaycastCanvas(*canvas, pointer.position(), _hitsInternal);
    const auto count = static_cast<int>(_hitsInternal.size());
    for (int i = 0; i < count; ++i) {
        RaycastResult hit;
        hit.object = &_hitsInternal[static_cast<std::size_t>(i)]->sceneObject();
        hit.distance = 0;
        hit.worldPosition = Vec3(pointer.position(), 0.f);
        hit.worldNormal = Vec3{0, 0, -1};
        hit.sortingOrder = canvas->sortingOrder();
        // RaycastCanvas lists the top-most graphic first, so three hits get depths 3, 2, 1.
        hit.depth = count - i;  // the top-most graphic has the highest depth
        results.push_back(hit);
    }
}

}  // namespace engine
