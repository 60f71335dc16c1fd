/*
 * Fits a root canvas's rect and transform to the screen, or to its safe area. Enabling registers
 * the canvas with the world's UiSystem and then fits it at once; the fit stores the scale that
 * scaleFactor() returns. A nested canvas is left untouched by the fit.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Screen.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

bool Canvas::isRootCanvas() const {
    const SceneObject* parent = sceneObject().parent();
    // Starts at the parent so that this canvas can't count as its own ancestor.
    return !parent || !parent->GetComponentInParent<Canvas>();
}

float Canvas::scaleFactor() const {
    return _scaleFactorInternal;
}

void Canvas::FitToScreen(Vec2 screenSize) {
    if (!isRootCanvas()) return;
    const Rect area =
        _fitsSafeArea ? Screen::SafeAreaWithin(screenSize) : Rect{0, 0, screenSize.x, screenSize.y};
    const auto* scaler = sceneObject().GetComponent<CanvasScaler>();
    _scaleFactorInternal = scaler ? scaler->ComputeScaleFactor(area.size()) : 1.f;
    auto* rect = sceneObject().GetComponent<RectTransform>();
    if (!rect) rect = &sceneObject().AddComponent<RectTransform>();
    // Dividing cancels the local scale set below: at scale 2, a 1920-wide area gets a 960-wide
    // rect, which still covers 1920.
    rect->SetDrivenSize(area.size() / _scaleFactorInternal);
    // Written only when different, so the Transform's change count means real moves.
    Transform& t = transform();
    const Vec3 center{area.center().x, area.center().y, 0.f};
    if (t.position() != center) t.SetPosition(center);
    if (t.rotation() != Quat{1, 0, 0, 0}) t.SetRotation(Quat{1, 0, 0, 0});
    if (t.localScale() != Vec3(_scaleFactorInternal)) t.SetLocalScale(Vec3(_scaleFactorInternal));
}

void Canvas::VisitFields(FieldVisitor& visitor) {
    visitor("_renderMode", _renderMode);
    visitor("_sortingOrder", _sortingOrder);
    visitor("_fitsSafeArea", _fitsSafeArea);
}

void Canvas::OnCreated() {
    if (!sceneObject().GetComponent<RectTransform>()) sceneObject().AddComponent<RectTransform>();
}

void Canvas::OnEnabled() {
    UiSystem& ui = world().System<UiSystem>();
    ui.Register(*this);
    FitToScreen(ui.screenSize());
}

void Canvas::OnDisabled() {
    // Without a UiSystem there is nothing to unregister from.
    if (auto* ui = world().FindSystem<UiSystem>()) ui->Unregister(*this);
}

}  // namespace engine
