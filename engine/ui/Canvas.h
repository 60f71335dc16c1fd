#pragma once
// A UI canvas drawn as a screen-space overlay over every camera. A root canvas (one without a
// canvas above it) drives its object's Transform and RectTransform: it sits at the screen's
// centre, spans the screen, and is scaled by its scale factor, so one world unit of its content
// is one screen pixel divided by that factor. Canvases draw in sorting order (lowest first),
// their graphics in hierarchy order; a root canvas that fits the safe area spans only the part
// of the screen no notch or home bar covers (Screen::safeArea), so anchored content stays clear;
// the immediate-mode screens come between the canvases sorted below kOverImmediateGuiSortingOrder
// and the others.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class CanvasRenderMode { ScreenSpaceOverlay };

class Canvas final : public Component {
public:
    ENGINE_COMPONENT(Canvas)

    // Root canvases sorted this high draw over the immediate-mode screens too (the ad
    // stand-in's interstitial and debugger), as a capture overlay must.
    static constexpr int kOverImmediateGuiSortingOrder = 1000;

    [[nodiscard]] CanvasRenderMode renderMode() const noexcept { return _renderMode; }
    void SetRenderMode(CanvasRenderMode mode) noexcept { _renderMode = mode; }
    [[nodiscard]] int sortingOrder() const noexcept { return _sortingOrder; }
    void SetSortingOrder(int order) noexcept { _sortingOrder = order; }
    // A root canvas that spans the safe area instead of the whole screen (off by default: a
    // canvas that dims the screen covers all of it).
    [[nodiscard]] bool fitsSafeArea() const noexcept { return _fitsSafeArea; }
    void SetFitsSafeArea(bool fits) noexcept { _fitsSafeArea = fits; }

    // No canvas on an ancestor.
    [[nodiscard]] bool isRootCanvas() const;
    // The factor its content is scaled by: its canvas scaler's (1 without one), as of the last fit.
    [[nodiscard]] float scaleFactor() const;
    // Fits the root canvas to a screen of `screenSize` pixels (the UI system calls it every
    // frame; nested canvases ignore it).
    void FitToScreen(Vec2 screenSize);

    void VisitFields(FieldVisitor& visitor) override;
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    CanvasRenderMode _renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int _sortingOrder = 0;
    bool _fitsSafeArea = false;
    float _scaleFactorInternal = 1.f;
};

}  // namespace engine
