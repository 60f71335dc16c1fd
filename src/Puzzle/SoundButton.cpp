/*
 * Flips the mute state of the linked sound component on a click, then refreshes the label from
 * that component, so the text follows its state and not a copy kept here.
 */
#include "src/Puzzle/SoundButton.h"

#include "engine/input/PointerEventData.h"
#include "engine/ui/Text.h"
#include "src/Puzzle/PuzzleSound.h"

namespace MorvanePuzzle {

void SoundButton::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_sound", _sound);
    visitor("_label", _label);
}

void SoundButton::OnPointerUp(engine::PointerEventData& pointer) {
    if (!pointer.clickCandidate()) return;
    _sound->SetMuted(!_sound->muted());
    ShowState();
}

void SoundButton::ShowState() {
    // The label is optional: without one the button still switches the sound.
    if (engine::Text* label = _label.get())
        label->SetText(_sound->muted() ? kMutedLabel : kOnLabel);
}

}  // namespace MorvanePuzzle
