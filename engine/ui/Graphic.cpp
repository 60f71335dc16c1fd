#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform& Graphic::rectTransform() {
    if (auto* existing = sceneObject().GetComponent<RectTransform>()) return *existing;
    return sceneObject().AddComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return sceneObject().GetComponentInParent<Canvas>();
}

bool Graphic::ContainsScreenPoint(Vec2 screenPoint) {
    Vec3 corners[4];
    rectTransform().GetWorldCorners(corners);
    // Inside a convex quad (rotated, scaled or mirrored): the point is on the same side of all
    // four edges; points on an edge count as inside.
    float sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec2 a(corners[i]), b(corners[(i + 1) % 4]);
        const Vec2 edge = b - a, toPoint = screenPoint - a;
        const float cross = edge.x * toPoint.y - edge.y * toPoint.x;
        if (cross == 0) continue;
        if (sign == 0) {
            sign = cross;
        } else if ((cross > 0) != (sign > 0)) {
            return false;
        }
    }
    return true;
}

void Graphic::AppendQuad(RenderFrame& frame, const Texture* texture, const Vec3 (&corners)[4],
                         Vec4 uv, Color color) {
    // Stored colours may lie outside [0, 1] (a fade overshoots); what is drawn is clamped.
    const Color drawn{std::clamp(color.r, 0.f, 1.f), std::clamp(color.g, 0.f, 1.f),
                      std::clamp(color.b, 0.f, 1.f), std::clamp(color.a, 0.f, 1.f)};
    const auto first = static_cast<std::uint32_t>(frame.vertices.size());
    const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.x, uv.w}, {uv.z, uv.w}, {uv.z, uv.y}};
    constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (const int i : kOrder) frame.vertices.push_back({corners[i], uvs[i], drawn});
    auto& batches = frame.overlayBatches;
    // A quad never joins a batch on the other side of the immediate-mode overlay.
    if (!batches.empty() && batches.size() != frame.firstBatchOverImmediateGui &&
        batches.back().texture == texture &&
        batches.back().firstVertex + batches.back().vertexCount == first) {
        batches.back().vertexCount += 6;
    } else {
        batches.push_back({texture, first, 6});
    }
}

void Graphic::VisitFields(FieldVisitor& visitor) {
    visitor("_color", _color);
    visitor("_raycastTarget", _raycastTarget);
}

void Graphic::OnCreated() {
    (void)rectTransform();
}

}  // namespace engine
