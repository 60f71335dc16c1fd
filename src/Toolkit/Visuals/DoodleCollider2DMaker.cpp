/*
 * Grows one line per dragging pointer, keeping the line renderer and the edge collider in step.
 * Drag start creates the pointer's entry in `_drawingMeshes`, each hit extends it through
 * AddPoint, and drag end moves it to `_drawnMeshes`, which frees the pointer id for another line.
 * Both the line template and the line parent are dereferenced at drag start, so they must be set
 * by then.
 */
#include "src/Toolkit/Visuals/DoodleCollider2DMaker.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/PointerEventData.h"

namespace Olvarn {

DoodleCollider2DMaker::DrawnMesh::DrawnMesh(engine::LineRenderer& line, float edgeRadius)
    : _line(&line) {
    auto& collider = line.sceneObject().AddComponent<engine::EdgeCollider2D>();
    collider.SetEdgeRadius(edgeRadius);
    collider.SetPoints({});
    _collider = engine::Handle<engine::EdgeCollider2D>(&collider);
}

void DoodleCollider2DMaker::DrawnMesh::AddPoint(engine::Vec3 point) {
    _points->push_back({point.x, point.y});
    engine::LineRenderer& line = *_line;
    // The new position takes the last index: with 2 positions present, the count becomes 3 and the
    // point is written at index 2.
    const int count = line.positionCount() + 1;
    line.SetPositionCount(count);
    line.SetPosition(count - 1, point);
    _collider->SetPoints(*_points);
}

bool DoodleCollider2DMaker::BeginPoint(int pointerId) {
    if (_drawingMeshes.contains(pointerId)) return false;
    engine::LineRenderer& copy = world().Instantiate(*_linePrefab, &*_lineParent);
    // AddPoint appends after whatever positions exist, so the template's own positions are removed
    // first; left in, the line would show points its collider lacks.
    copy.SetPositionCount(0);
    _drawingMeshes.emplace(pointerId, std::make_unique<DrawnMesh>(copy, _lineColliderEdgeRadius));
    return true;
}

void DoodleCollider2DMaker::AddPoint(int pointerId, engine::Vec3 point) {
    auto it = _drawingMeshes.find(pointerId);
    if (it != _drawingMeshes.end()) it->second->AddPoint(point);
}

void DoodleCollider2DMaker::EndPoint(int pointerId) {
    auto it = _drawingMeshes.find(pointerId);
    if (it == _drawingMeshes.end()) return;
    // The points are shared before the move below, which leaves `it->second` empty.
    _lastDrawPoints = it->second->points();
    _drawnMeshes.push_back(std::move(it->second));
    _drawingMeshes.erase(it);
}

engine::LineRenderer& DoodleCollider2DMaker::GetDrawingLine(int pointerId) const {
    auto it = _drawingMeshes.find(pointerId);
    if (it == _drawingMeshes.end()) {
        throw engine::KeyNotFoundError(engine::Str(
            "DoodleCollider2DMaker::GetDrawingLine: pointer ", pointerId, " does not draw"));
    }
    return it->second->line();
}

void DoodleCollider2DMaker::AddCurrentHit(engine::PointerEventData& pointer) {
    const engine::RaycastResult& hit = pointer.currentRaycast();
    if (hit.isValid()) AddPoint(pointer.pointerId(), hit.worldPosition);
}

void DoodleCollider2DMaker::OnBeginDrag(engine::PointerEventData& pointer) {
    // A refused start stops here, so the line already being drawn gets no second press point.
    if (!BeginPoint(pointer.pointerId())) return;
    const engine::RaycastResult& press = pointer.pressRaycast();
    if (press.isValid()) AddPoint(pointer.pointerId(), press.worldPosition);
    AddCurrentHit(pointer);
}

void DoodleCollider2DMaker::OnDrag(engine::PointerEventData& pointer) {
    AddCurrentHit(pointer);
}

void DoodleCollider2DMaker::OnEndDrag(engine::PointerEventData& pointer) {
    // The release point must come before EndPoint, which removes the pointer's entry; afterwards
    // AddPoint would find no line to extend.
    AddCurrentHit(pointer);
    EndPoint(pointer.pointerId());
}

void DoodleCollider2DMaker::VisitFields(engine::FieldVisitor& v) {
    v("_linePrefab", _linePrefab,
      {.heading = "The line template (a line renderer) that each drawn line copies"});
    v("_lineParent", _lineParent);
    v("_lineColliderEdgeRadius", _lineColliderEdgeRadius, {.heading = "コライダーの線の太さ"});
}

}  // namespace Olvarn
