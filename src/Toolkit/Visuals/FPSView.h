#pragma once
// Steps the frame-rate counter every frame and shows its figure in a text label ("FPS:60").
// Only one FPSView (or other owner of FPS::Update) may run: a second one's steps are refused.
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace Olvarn {

class FPSView final : public engine::Component {
public:
    ENGINE_COMPONENT(FPSView)

    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override { v("_text", _text); }

private:
    engine::Handle<engine::Text> _text;
};

}  // namespace Olvarn
