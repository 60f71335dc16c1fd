#pragma once
// The on-screen sound switch beside the retry button: a click mutes or unmutes the game, and its
// label says which ("声音" while sound is on, "静音" while muted).
#include "engine/core/Component.h"
#include "engine/input/PointerHandlers.h"
#include "engine/ui/Fwd.h"
#include "src/Puzzle/Fwd.h"

namespace MorvanePuzzle {

class SoundButton final : public engine::Component,
                          public engine::PointerDownHandler,
                          public engine::PointerUpHandler {
public:
    ENGINE_COMPONENT(SoundButton)
    static constexpr const char* kOnLabel = "声音";
    static constexpr const char* kMutedLabel = "静音";

    void OnPointerDown(engine::PointerEventData&) override {}
    // A press released without dragging away counts as a click.
    void OnPointerUp(engine::PointerEventData& pointer) override;
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void OnFirstFrame() override { ShowState(); }

private:
    void ShowState();

    engine::Handle<PuzzleSound> _sound;
    engine::Handle<engine::Text> _label;
};

}  // namespace MorvanePuzzle
