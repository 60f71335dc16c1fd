#pragma once
// Layout of a UI element inside its parent's rectangle: anchors (fractions of the parent's
// rectangle), a pivot (fraction of its own), a position of the pivot relative to the anchors and
// a size relative to the anchors. It sits beside the object's Transform and keeps the Transform's
// local x/y in step: setting the anchored position moves the Transform, and moving the Transform
// directly changes the anchored position. Units are canvas units (screen pixels divided by the
// canvas's scale factor).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Fwd.h"

namespace engine {

enum class RectAxis { Horizontal, Vertical };

class RectTransform final : public Component {
public:
    ENGINE_COMPONENT(RectTransform)

    [[nodiscard]] Vec2 anchorMin() const noexcept { return _anchorMin; }
    [[nodiscard]] Vec2 anchorMax() const noexcept { return _anchorMax; }
    [[nodiscard]] Vec2 pivot() const noexcept { return _pivot; }
    // Changing anchors or the pivot keeps the anchored position and size delta: the element moves.
    void SetAnchorMin(Vec2 anchor);
    void SetAnchorMax(Vec2 anchor);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 pivot);

    // Position of the pivot relative to the pivot-weighted anchor point.
    [[nodiscard]] Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 position);
    // Size minus the size the anchors span in the parent.
    [[nodiscard]] Vec2 sizeDelta() const noexcept { return _sizeDelta; }
    void SetSizeDelta(Vec2 delta);
    // Offsets of the lower-left and upper-right corners from their anchors.
    [[nodiscard]] Vec2 offsetMin() const;
    [[nodiscard]] Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 offset);
    void SetOffsetMax(Vec2 offset);
    // Sets the size along one axis, keeping the anchors (changes the size delta only).
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);

    // The resulting rectangle in the element's own space: its origin is the pivot.
    [[nodiscard]] Rect rect() const;
    // The parent's rectangle in the parent's own space (an empty one at the origin without a
    // parent rect transform).
    [[nodiscard]] Rect parentRect() const;
    // Corners in world space (screen pixels on an overlay canvas): lower-left, upper-left,
    // upper-right, lower-right.
    void GetWorldCorners(Vec3 (&corners)[4]) const;

    // A screen point (pixels, origin lower-left) in the element's own space, for elements on an
    // overlay canvas (where world units are screen pixels).
    [[nodiscard]] Vec2 ScreenPointToLocal(Vec2 screenPoint) const;

    // Writes the layout into the Transform's local x/y (the UI system does this every frame, so
    // elements follow a parent that changed size).
    void ApplyLayout();
    // Drives the rectangle from outside (a root canvas sizes itself to the screen).
    void SetDrivenSize(Vec2 size);
    // The first layout group on its object (or nullptr) and its object's graphics in component
    // order, enabled or not: what the UI system looks for every frame, found again only when the
    // object's components change.
    [[nodiscard]] LayoutGroup* layoutGroup() const;
    [[nodiscard]] const std::vector<Graphic*>& graphics() const;

    void VisitFields(FieldVisitor& visitor) override;
    void OnCreated() override;

private:
    [[nodiscard]] Vec2 parentSize() const;
    [[nodiscard]] Vec2 anchorReference() const;
    // Takes over a Transform moved by other code.
    void PullFromTransform() const;
    void PushToTransform();
    void RefreshParts() const;
    // The parent's RectTransform (nullptr when it has none, or at a root).
    [[nodiscard]] const RectTransform* parentRectTransform() const;

    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};
    Vec2 _pivot{0.5f, 0.5f};
    mutable Vec2 _anchoredPosition{0, 0};
    Vec2 _sizeDelta{100, 100};
    static constexpr std::uint64_t kNeverSynced = ~std::uint64_t{0};
    mutable std::uint64_t _syncedChangeInternal = kNeverSynced;
    mutable std::uint32_t _partsVersionInternal = ~std::uint32_t{0};
    mutable LayoutGroup* _layoutGroupInternal = nullptr;
    mutable std::vector<Graphic*> _graphicsInternal;
    // The parent it was found on: the same object (slot and generation) with the same
    // components. Layout asks at every level up, every frame.
    struct ParentKey {
        std::uint32_t slot = ~std::uint32_t{0}, generation = 0, components = 0;
        friend bool operator==(const ParentKey&, const ParentKey&) = default;
    };
    mutable ParentKey _parentKeyInternal;
    mutable const RectTransform* _parentRectInternal = nullptr;
};

}  // namespace engine
