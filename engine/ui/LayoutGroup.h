#pragma once
// Lays the active children of a UI element out in a row (HorizontalLayoutGroup) or a column
// (VerticalLayoutGroup), in sibling order, each at its own size, with spacing between them and
// padding inside the element; the block is aligned in the element's rectangle. The UI system
// applies it every frame before the children's own layout, so a child moved to the end of its
// siblings moves to the end of the row.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Text.h"

namespace engine {

class LayoutGroup : public Component {
public:
    [[nodiscard]] float spacing() const noexcept { return _spacing; }
    void SetSpacing(float spacing) noexcept { _spacing = spacing; }
    // Left, right, top, bottom, in canvas units.
    [[nodiscard]] Vec4 padding() const noexcept { return _padding; }
    void SetPadding(Vec4 padding) noexcept { _padding = padding; }
    [[nodiscard]] TextAnchor childAlignment() const noexcept { return _childAlignment; }
    void SetChildAlignment(TextAnchor alignment) noexcept { _childAlignment = alignment; }

    // Places the children now (the UI system calls it every frame).
    void Layout();

    void VisitFields(FieldVisitor& visitor) override;

protected:
    explicit LayoutGroup(bool horizontal) : _horizontal(horizontal) {}

private:
    bool _horizontal;
    float _spacing = 0;
    Vec4 _padding{0, 0, 0, 0};
    TextAnchor _childAlignment = TextAnchor::UpperLeft;
};

class HorizontalLayoutGroup final : public LayoutGroup {
public:
    ENGINE_COMPONENT(HorizontalLayoutGroup)
    HorizontalLayoutGroup() : LayoutGroup(true) {}
};

class VerticalLayoutGroup final : public LayoutGroup {
public:
    ENGINE_COMPONENT(VerticalLayoutGroup)
    VerticalLayoutGroup() : LayoutGroup(false) {}
};

}  // namespace engine
