#pragma once
// Keeps the current level in view: the camera keeps its orientation and moves so that
// everything the level draws at rest (board, walkers, goals and the pieces in their slots) fits
// the screen, whatever the board's size and the screen's shape, below the labels at the top.
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/input/Fwd.h"
#include "engine/ui/Fwd.h"
#include "src/Puzzle/Fwd.h"

namespace MorvanePuzzle {

class LevelFraming final : public engine::Component {
public:
    ENGINE_COMPONENT(LevelFraming)

    // Parts of the screen kept free, as fractions of its height (top, bottom) and width (sides).
    struct Insets {
        float top = 0;
        float bottom = 0;
        float sides = 0;
    };

    // Moves a perspective camera, orientation kept, to the nearest place from which `box`
    // fills the screen inside `insets`, centred there.
    static void Fit(engine::Camera& camera, const engine::Bounds& box, Insets insets);

    void OnAfterFrame() override;
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    engine::Handle<Manager> _manager;
    // The labels' band at the top, in canvas units, scaled as the canvas scales them.
    engine::Handle<engine::Canvas> _canvas;
    float _topInset = 120;
    float _margin = 0.04f;
};

}  // namespace MorvanePuzzle
