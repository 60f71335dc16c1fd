#pragma once
// The on-screen retry button: a click puts the level back as it was when play started.
#include "engine/core/Component.h"
#include "engine/input/PointerHandlers.h"
#include "src/Puzzle/Fwd.h"

namespace MorvanePuzzle {

class RetryButton final : public engine::Component,
                          public engine::PointerDownHandler,
                          public engine::PointerUpHandler {
public:
    ENGINE_COMPONENT(RetryButton)

    void OnPointerDown(engine::PointerEventData&) override {}
    // A press released without dragging away counts as a click.
    void OnPointerUp(engine::PointerEventData& pointer) override;
    void VisitFields(engine::FieldVisitor& visitor) override { visitor("_manager", _manager); }

private:
    engine::Handle<Manager> _manager;
};

}  // namespace MorvanePuzzle
