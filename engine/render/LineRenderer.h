#pragma once
// Draws a polyline as a camera-facing strip of the given width, unlit, coloured from start to end.
#include <span>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer final : public Renderer {
public:
    ENGINE_COMPONENT(LineRenderer)

    [[nodiscard]] int positionCount() const noexcept { return static_cast<int>(_positions.size()); }
    // Grows with copies of the last point (or the origin), or drops points from the end;
    // InvalidArgumentError when negative.
    void SetPositionCount(int count);
    // IndexOutOfRangeError outside [0, positionCount).
    [[nodiscard]] Vec3 GetPosition(int index) const;
    void SetPosition(int index, Vec3 position);
    [[nodiscard]] const std::vector<Vec3>& positions() const noexcept { return _positions; }
    void SetPositions(std::span<const Vec3> positions);

    // Widths in world units at the first and the last point.
    [[nodiscard]] float startWidth() const noexcept { return _startWidth; }
    [[nodiscard]] float endWidth() const noexcept { return _endWidth; }
    void SetWidth(float start, float end) noexcept {
        _startWidth = start;
        _endWidth = end;
    }
    void SetWidth(float width) noexcept { SetWidth(width, width); }
    [[nodiscard]] Color startColor() const noexcept { return _startColor; }
    [[nodiscard]] Color endColor() const noexcept { return _endColor; }
    void SetColor(Color start, Color end) noexcept {
        _startColor = start;
        _endColor = end;
    }
    void SetColor(Color color) noexcept { SetColor(color, color); }
    // Points are world positions, or positions in the object's space when false.
    [[nodiscard]] bool useWorldSpace() const noexcept { return _useWorldSpace; }
    void SetUseWorldSpace(bool world) noexcept { _useWorldSpace = world; }
    // Point `index` in world space (IndexOutOfRangeError outside the range).
    [[nodiscard]] Vec3 WorldPosition(int index) const;

    // The box of the points (in world space), grown by half the widest width.
    [[nodiscard]] Bounds bounds() const override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    std::vector<Vec3> _positions;
    float _startWidth = 0.1f;
    float _endWidth = 0.1f;
    Color _startColor = Color::White();
    Color _endColor = Color::White();
    bool _useWorldSpace = true;
};

}  // namespace engine
