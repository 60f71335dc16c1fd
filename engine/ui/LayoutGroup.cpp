/*
 * Lines up an element's active children along one axis and aligns the whole block inside the
 * padded rectangle. Two passes are needed because the block's start depends on its full length:
 * the first sums sizes, the second writes positions. Both must skip the same children, or the
 * block would start in the wrong place.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void LayoutGroup::Layout() {
    const auto* own = sceneObject().GetComponent<RectTransform>();
    if (!own) return;
    const Rect area = own->rect();
    const int main = _horizontal ? 0 : 1, cross = 1 - main;
    // The block's extent along the main axis.
    float length = 0;
    int count = 0;
    for (const auto& child : sceneObject().children()) {
        if (child->IsDestroyed() || !child->activeSelf()) continue;
        const auto* rect = child->GetComponent<RectTransform>();
        if (!rect) continue;
        length += rect->rect().size()[main];
        ++count;
    }
    if (count == 0) return;
    // Spacing lies only between children: three of 50 with spacing 10 give 150 + 20 = 170.
    length += _spacing * static_cast<float>(count - 1);

    const int column = static_cast<int>(_childAlignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(_childAlignment) / 3;     // 0 upper, 1 middle, 2 lower
    const float left = area.x + _padding.x, right = area.x + area.width - _padding.y;
    const float top = area.y + area.height - _padding.z, bottom = area.y + _padding.w;
    // Fractions along x (0 left .. 1 right) and y (0 bottom .. 1 top) where the block sits.
    const Vec2 place{static_cast<float>(column) * 0.5f, 1.f - static_cast<float>(row) * 0.5f};
    const Vec2 lo{left, bottom}, hi{right, top};
    // The main axis runs left to right, or top to bottom.
    float pen = main == 0 ? lo.x + (hi.x - lo.x - length) * place.x
                          : hi.y - (hi.y - lo.y - length) * (1 - place.y);
    for (const auto& child : sceneObject().children()) {
        if (child->IsDestroyed() || !child->activeSelf()) continue;
        auto* rect = child->GetComponent<RectTransform>();
        if (!rect) continue;
        const Rect r = rect->rect();
        const Vec2 size = r.size(), pivot = rect->pivot();
        Vec2 at;
        if (main == 0) {
            // The pen marks the child's left edge, while a position is its pivot: pen 100, width
            // 40 and pivot 0.5 give 120.
            at[0] = pen + pivot.x * size.x;
            pen += size.x + _spacing;
        } else {
            at[1] = pen - (1 - pivot.y) * size.y;
            pen -= size.y + _spacing;
        }
        // Negative when the child is larger than the padded area; a centred child then overhangs
        // both sides equally.
        const float free = hi[cross] - lo[cross] - size[cross];
        at[cross] = lo[cross] + free * place[cross] + pivot[cross] * size[cross];
        const Vec3 local = child->transform().localPosition();
        // Only x and y are driven, z is kept; the child's RectTransform later reads the move back
        // as its anchored position.
        if (local.x != at.x || local.y != at.y)
            child->transform().SetLocalPosition({at.x, at.y, local.z});
    }
}

void LayoutGroup::VisitFields(FieldVisitor& visitor) {
    visitor("_spacing", _spacing);
    visitor("_padding", _padding);
    visitor("_childAlignment", _childAlignment);
}

}  // namespace engine
