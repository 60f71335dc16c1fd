#pragma once
// Turns pointer drags on its object into drawn lines that are also 2D edge colliders: each drag
// copies the line template under `_lineParent`, adds the points where the pointer's ray hits
// the object (press point, then every drag position, then the release point), and gives the
// line's object an edge collider through the same points. Several pointers draw at once, each
// its own line.
//
// The collider takes the points' world x and y as its object's local ones, so the line parent
// is meant to stand at the world origin without rotation or scale (the line template draws in
// world space). A drag position whose ray misses the object adds no point.
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/PointerHandlers.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/LineRenderer.h"

namespace Olvarn {

class DoodleCollider2DMaker final : public engine::Component,
                                    public engine::BeginDragHandler,
                                    public engine::DragHandler,
                                    public engine::EndDragHandler {
public:
    ENGINE_COMPONENT(DoodleCollider2DMaker)

    // One drawn line: the copy of the line template, its edge collider and its points.
    class DrawnMesh {
    public:
        // Adds the edge collider with `edgeRadius` to the line's object.
        DrawnMesh(engine::LineRenderer& line, float edgeRadius);
        // Appends (x, y) to the points, the full point to the line, and gives the collider the
        // whole point list.
        void AddPoint(engine::Vec3 point);

        [[nodiscard]] engine::LineRenderer& line() const { return *_line; }
        [[nodiscard]] engine::EdgeCollider2D& collider() const { return *_collider; }
        [[nodiscard]] const std::shared_ptr<std::vector<engine::Vec2>>& points() const noexcept {
            return _points;
        }

    private:
        engine::Handle<engine::LineRenderer> _line;
        engine::Handle<engine::EdgeCollider2D> _collider;
        std::shared_ptr<std::vector<engine::Vec2>> _points =
            std::make_shared<std::vector<engine::Vec2>>();
    };

    // False when the pointer already draws; otherwise starts its line (a copy of the template
    // with no positions) and returns true.
    bool BeginPoint(int pointerId);
    // Adds a point to the pointer's line; nothing when it does not draw.
    void AddPoint(int pointerId, engine::Vec3 point);
    // Finishes the pointer's line: it joins the drawn lines and its points become the last
    // drawn points. Nothing when the pointer does not draw.
    void EndPoint(int pointerId);
    // The line of a pointer that draws; KeyNotFoundError otherwise.
    [[nodiscard]] engine::LineRenderer& GetDrawingLine(int pointerId) const;

    [[nodiscard]] const std::vector<std::unique_ptr<DrawnMesh>>& drawnMeshes() const noexcept {
        return _drawnMeshes;
    }
    // The point list of the last finished line (the line's own list, not a copy); empty before.
    [[nodiscard]] const std::vector<engine::Vec2>& lastDrawPoints() const noexcept {
        return *_lastDrawPoints;
    }

    void OnBeginDrag(engine::PointerEventData& pointer) override;
    void OnDrag(engine::PointerEventData& pointer) override;
    void OnEndDrag(engine::PointerEventData& pointer) override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void AddCurrentHit(engine::PointerEventData& pointer);

    engine::Handle<engine::LineRenderer> _linePrefab;
    engine::Handle<engine::Transform> _lineParent;
    // コライダーの線の太さ
    float _lineColliderEdgeRadius = 0.1f;
    std::vector<std::unique_ptr<DrawnMesh>> _drawnMeshes;
    std::map<int, std::unique_ptr<DrawnMesh>> _drawingMeshes;
    std::shared_ptr<std::vector<engine::Vec2>> _lastDrawPoints =
        std::make_shared<std::vector<engine::Vec2>>();
};

}  // namespace Olvarn
