/*
 * Pushes one stored colour into a list of graphics held by handle. SetColor stores and applies in
 * one step, while gathering new targets recolours nothing until UpdateColor or SetColor runs.
 */
#include "src/Toolkit/Visuals/GraphicColorController.h"

#include "engine/core/SceneObject.h"

namespace Olvarn::UI {

void GraphicColorController::UpdateColor() {
    for (const auto& target : _targets) {
        // A handle that yields no graphic is passed over, so the list may hold stale entries.
        if (engine::Graphic* graphic = target.get()) graphic->SetColor(_color);
    }
}

void GraphicColorController::SetColor(engine::Color color) {
    _color = color;
    UpdateColor();
}

void GraphicColorController::FindSelfAndChildren() {
    // Clearing first makes a repeated search replace the list instead of adding duplicates.
    _targets.clear();
    for (engine::Graphic* graphic : sceneObject().GetComponentsInChildren<engine::Graphic>(true)) {
        _targets.emplace_back(graphic);
    }
}

void GraphicColorController::VisitFields(engine::FieldVisitor& v) {
    v("_targets", _targets, {.heading = "一括で色を変えたいUI要素"});
    v("_color", _color);
}

void GraphicColorController::ListCommands(engine::CommandList& commands) {
    commands("Find self and children", [this] { FindSelfAndChildren(); });
}

}  // namespace Olvarn::UI
