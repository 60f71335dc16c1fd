#pragma once
// How a canvas's content scales with the screen: at a constant pixel size (a fixed factor), or
// with the screen size relative to a reference resolution, blending between matching its width
// and its height. Either way a floor in density-independent units (dp) can keep a unit of the
// canvas from shrinking below a physical size, so controls laid out for thumbs stay that big on
// a wide or dense screen.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler final : public Component {
public:
    ENGINE_COMPONENT(CanvasScaler)

    [[nodiscard]] CanvasScaleMode uiScaleMode() const noexcept { return _uiScaleMode; }
    void SetUiScaleMode(CanvasScaleMode mode) noexcept { _uiScaleMode = mode; }
    [[nodiscard]] float scaleFactor() const noexcept { return _scaleFactor; }
    void SetScaleFactor(float factor) noexcept { _scaleFactor = factor; }
    [[nodiscard]] Vec2 referenceResolution() const noexcept { return _referenceResolution; }
    void SetReferenceResolution(Vec2 resolution) noexcept { _referenceResolution = resolution; }
    // 0 matches the width, 1 the height, between them a logarithmic blend.
    [[nodiscard]] float matchWidthOrHeight() const noexcept { return _matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match) noexcept { _matchWidthOrHeight = match; }
    // Dp a canvas unit spans at the least (0: no floor): the factor is never below this times
    // the screen's density (Screen::density).
    [[nodiscard]] float minimumDpPerUnit() const noexcept { return _minimumDpPerUnit; }
    void SetMinimumDpPerUnit(float dp) noexcept { _minimumDpPerUnit = dp; }

    // The factor for a screen of `screenSize` pixels (> 0; 1 for a degenerate screen or reference).
    [[nodiscard]] float ComputeScaleFactor(Vec2 screenSize) const;

    void VisitFields(FieldVisitor& visitor) override;

private:
    // The factor the mode gives, before the floor.
    [[nodiscard]] float FactorForScreen(Vec2 screenSize) const;

    CanvasScaleMode _uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    float _scaleFactor = 1.f;
    Vec2 _referenceResolution{800, 600};
    float _matchWidthOrHeight = 0.f;
    float _minimumDpPerUnit = 0.f;
};

}  // namespace engine
