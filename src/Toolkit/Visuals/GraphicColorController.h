#pragma once
// Gives one colour to a list of UI graphics at once (namespace Olvarn.UI). This runtime has no
// edit mode, so the colour is given when asked (UpdateColor, SetColor), never per frame.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace Olvarn::UI {

class GraphicColorController final : public engine::Component {
public:
    ENGINE_COMPONENT(GraphicColorController)

    // Every target that exists takes `_color`.
    void UpdateColor();
    void SetColor(engine::Color color);
    // The targets become every graphic on the own object and its descendants, inactive ones
    // included (the editor command "Find self and children").
    void FindSelfAndChildren();

    [[nodiscard]] engine::Color color() const noexcept { return _color; }
    void VisitFields(engine::FieldVisitor& v) override;
    void ListCommands(engine::CommandList& commands) override;

private:
    // 一括で色を変えたいUI要素
    std::vector<engine::Handle<engine::Graphic>> _targets;
    engine::Color _color{0, 0, 0, 1};
};

}  // namespace Olvarn::UI
