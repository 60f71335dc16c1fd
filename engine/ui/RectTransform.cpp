/*
 * Derives an element's rectangle from anchors, pivot and size delta, and keeps its anchored
 * position in step with the Transform's local x and y. The Transform's change count shows whether
 * other code moved it: a pull takes such a move over, a push writes the anchored position out and
 * records the count. Sizes depend on the parent's rectangle, so a query climbs until an ancestor
 * has no parent RectTransform.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

void RectTransform::RefreshParts() const {
    const SceneObject& object = sceneObject();
    // The cached pointers are good only while this version stands still, so it has to change with
    // every component added or removed.
    if (_partsVersionInternal == object.componentsVersion()) return;
    _partsVersionInternal = object.componentsVersion();
    _layoutGroupInternal = object.GetComponent<LayoutGroup>();
    _graphicsInternal.clear();
    object.GetComponents(_graphicsInternal);
}

LayoutGroup* RectTransform::layoutGroup() const {
    RefreshParts();
    return _layoutGroupInternal;
}

const std::vector<Graphic*>& RectTransform::graphics() const {
    RefreshParts();
    return _graphicsInternal;
}

Vec2 RectTransform::parentSize() const {
    return parentRect().size();
}

const RectTransform* RectTransform::parentRectTransform() const {
    const SceneObject* parent = sceneObject().parent();
    if (!parent) return nullptr;
    const ParentKey key{parent->slotIndex(), parent->slotGeneration(), parent->componentsVersion()};
    if (key != _parentKeyInternal) {
        // A parent without a RectTransform is remembered too, as a null result under the same key.
        _parentKeyInternal = key;
        _parentRectInternal = parent->GetComponent<RectTransform>();
    }
    return _parentRectInternal;
}

Rect RectTransform::parentRect() const {
    const RectTransform* parent = parentRectTransform();
    return parent ? parent->rect() : Rect{};
}

Vec2 RectTransform::anchorReference() const {
    const Rect parent = parentRect();
    // With a parent rectangle from -100 to 100 in x, anchors 0 and 0.5 and pivot 0.5, the
    // reference x is -100 + 200 * 0.25 = -50.
    return parent.min() + parent.size() * (_anchorMin + (_anchorMax - _anchorMin) * _pivot);
}

Rect RectTransform::rect() const {
    // A parent 200 wide, anchors 0 and 1 and a size delta of -20 give a width of 180; with pivot
    // 0.5, x is -90.
    const Vec2 size = parentSize() * (_anchorMax - _anchorMin) + _sizeDelta;
    return {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

void RectTransform::PullFromTransform() const {
    const Transform& t = transform();
    // Before the first layout the saved anchored position holds; afterwards the Transform wins.
    if (_syncedChangeInternal == kNeverSynced || t.changeCount() == _syncedChangeInternal) return;
    _anchoredPosition = Vec2(t.localPosition()) - anchorReference();
    _syncedChangeInternal = t.changeCount();
}

void RectTransform::PushToTransform() {
    Transform& t = transform();
    const Vec2 xy = anchorReference() + _anchoredPosition;
    const Vec3 local = t.localPosition();
    if (local.x != xy.x || local.y != xy.y) t.SetLocalPosition({xy.x, xy.y, local.z});
    // Read after the write, so the next pull does not take this object's own change for a foreign
    // one.
    _syncedChangeInternal = t.changeCount();
}

Vec2 RectTransform::anchoredPosition() const {
    PullFromTransform();
    return _anchoredPosition;
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
    // No pull is needed first, as the old position is replaced whole.
    _anchoredPosition = position;
    PushToTransform();
}

void RectTransform::SetAnchorMin(Vec2 anchor) {
    SetAnchors(anchor, _anchorMax);
}
void RectTransform::SetAnchorMax(Vec2 anchor) {
    SetAnchors(_anchorMin, anchor);
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    // Must come before the anchors change: the pull measures a moved Transform against the old
    // anchor reference.
    PullFromTransform();
    _anchorMin = min;
    _anchorMax = max;
    PushToTransform();
}

void RectTransform::SetPivot(Vec2 pivot) {
    // The pivot is part of the anchor reference too, so the pull has to see the old one.
    PullFromTransform();
    _pivot = pivot;
    PushToTransform();
}

void RectTransform::SetSizeDelta(Vec2 delta) {
    PullFromTransform();
    _sizeDelta = delta;
    PushToTransform();
}

Vec2 RectTransform::offsetMin() const {
    return anchoredPosition() - _sizeDelta * _pivot;
}
Vec2 RectTransform::offsetMax() const {
    return anchoredPosition() + _sizeDelta * (Vec2{1, 1} - _pivot);
}

void RectTransform::SetOffsetMin(Vec2 offset) {
    // Moves the lower-left corner only: the upper-right one stays.
    const Vec2 change = offset - offsetMin();
    _sizeDelta -= change;
    _anchoredPosition += change * (Vec2{1, 1} - _pivot);
    PushToTransform();
}

void RectTransform::SetOffsetMax(Vec2 offset) {
    const Vec2 change = offset - offsetMax();
    _sizeDelta += change;
    _anchoredPosition += change * _pivot;
    PushToTransform();
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    const int i = axis == RectAxis::Horizontal ? 0 : 1;
    Vec2 delta = _sizeDelta;
    // Under a parent 200 wide with anchors 0 and 1, a size of 150 needs a delta of -50.
    delta[i] = size - parentSize()[i] * (_anchorMax[i] - _anchorMin[i]);
    SetSizeDelta(delta);
}

void RectTransform::SetDrivenSize(Vec2 size) {
    // A driven rectangle spans nothing through its anchors: its size is all size delta.
    _anchorMin = _anchorMax = Vec2{0.5f, 0.5f};
    _sizeDelta = size;
}

void RectTransform::GetWorldCorners(Vec3 (&corners)[4]) const {
    const Rect r = rect();
    const Mat4 m = transform().localToWorldMatrix();
    const Vec2 local[4] = {r.min(), {r.x, r.y + r.height}, r.max(), {r.x + r.width, r.y}};
    for (int i = 0; i < 4; ++i) corners[i] = Vec3(m * Vec4(local[i], 0.f, 1.f));
}

Vec2 RectTransform::ScreenPointToLocal(Vec2 screenPoint) const {
    return Vec2(transform().InverseTransformPoint(Vec3(screenPoint, 0.f)));
}

void RectTransform::ApplyLayout() {
    // A foreign move is kept first; the push then recomputes the anchor reference, which shifts
    // the element if its parent changed size.
    PullFromTransform();
    PushToTransform();
}

void RectTransform::VisitFields(FieldVisitor& visitor) {
    visitor("_anchorMin", _anchorMin);
    visitor("_anchorMax", _anchorMax);
    visitor("_pivot", _pivot);
    visitor("_anchoredPosition", _anchoredPosition);
    visitor("_sizeDelta", _sizeDelta);
}

void RectTransform::OnCreated() {
    // Ends the never-synced state: from here on a moved Transform overrides the stored position.
    PushToTransform();
}

}  // namespace engine
