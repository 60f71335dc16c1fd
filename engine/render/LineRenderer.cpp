/*
 * Keeps a polyline's points and answers where they lie in the world. Access to a single point goes
 * through a range check, and bounds() reads each point through WorldPosition, so the box follows
 * the object when the points are in its own space.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) {
    if (count < 0)
        throw InvalidArgumentError(Str("LineRenderer::SetPositionCount: ", count, " is negative"));
    // Growing {A, B} to 4 gives A, B, B, B; after a count of 0, the next growth starts from the
    // origin.
    const Vec3 fill = _positions.empty() ? Vec3{0} : _positions.back();
    _positions.resize(static_cast<std::size_t>(count), fill);
}

Vec3 LineRenderer::GetPosition(int index) const {
    CheckIndex(index, positionCount(), "LineRenderer::GetPosition");
    return _positions[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vec3 position) {
    CheckIndex(index, positionCount(), "LineRenderer::SetPosition");
    _positions[static_cast<std::size_t>(index)] = position;
}

void LineRenderer::SetPositions(std::span<const Vec3> positions) {
    _positions.assign(positions.begin(), positions.end());
}

Vec3 LineRenderer::WorldPosition(int index) const {
    const Vec3 point = GetPosition(index);
    return _useWorldSpace ? point : transform().TransformPoint(point);
}

Bounds LineRenderer::bounds() const {
    // Without points the result is a zero-sized box at the object's position.
    if (_positions.empty()) return {transform().position(), Vec3{0}};
    Bounds box{WorldPosition(0), Vec3{0}};
    for (int i = 1; i < positionCount(); ++i) box.Encapsulate(WorldPosition(i));
    // Extents are half sizes, so widths 0.1 and 0.3 push every side out by 0.15.
    box.extents += Vec3(0.5f * std::max(_startWidth, _endWidth));
    return box;
}

void LineRenderer::VisitFields(FieldVisitor& visitor) {
    Renderer::VisitFields(visitor);
    visitor("_positions", _positions);
    visitor("_startWidth", _startWidth);
    visitor("_endWidth", _endWidth);
    visitor("_startColor", _startColor);
    visitor("_endColor", _endColor);
    visitor("_useWorldSpace", _useWorldSpace);
}

}  // namespace engine
