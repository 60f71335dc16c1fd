/*
 * Components that turn events and internal state into on-screen text. The hold meter and the
 * animator view poll their source after every frame; the message board and the contact counter
 * wait to be called, by a scene message or a collision event. What they count lives in members
 * that VisitFields leaves out, so it is not part of a component's visited data.
 */
#include "app/showcase/ShowcaseDebugDrivers.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace Showcase {

// Returns whether the message was known. "Count" ignores its argument and steps before writing, so
// the first one shows 1; "Show" with an argument that is not a string writes "?".
bool MessageBoard::HandleMessageWithArgument(std::string_view message,
                                             const engine::MessageArgument& argument) {
    if (message == "Count") {
        Write(std::to_string(++_countInternal));
        return true;
    }
    if (message == "Show") {
        const auto* text = std::get_if<std::string>(&argument);
        Write(text ? *text : std::string("?"));
        return true;
    }
    return false;
}

void MessageBoard::Write(const std::string& text) {
    // Kept even when no text is attached, so shown() still answers.
    _shownInternal = _prefix + text;
    if (_text.IsSet()) _text->SetText(_shownInternal);
}

void MessageBoard::VisitFields(engine::FieldVisitor& v) {
    v("_text", _text);
    v("_prefix", _prefix);
}

void HoldMeter::OnAfterFrame() {
    const Olvarn::HiddenCommand& gesture = *_gesture;
    // Tenths, rounded down, so the meter never shows the wait before the gesture fires.
    const auto tenths = [](float seconds) { return std::floor(seconds * 10.f) / 10.f; };
    // A hold of 1.97 s reads 1.9; the wait itself is written unrounded.
    _text->SetText(engine::Str("hold the four corners: ", tenths(gesture.debuggerTime()), " of ",
                               gesture.waitDuration(), " s"));
}

void HoldMeter::VisitFields(engine::FieldVisitor& v) {
    v("_gesture", _gesture);
    v("_text", _text);
}

void RandomStateView::OnAfterFrame() {
    const engine::Animator& animator = *_animator;
    const std::int32_t state = animator.GetCurrentAnimatorStateInfo(0).nameHash;
    const int value = animator.GetInteger(_parameter);
    // Counted once for each state a pick led to.
    if (state != _lastStateInternal) {
        _lastStateInternal = state;
        // Arriving in the pick state only updates the last state, so the same target can be
        // counted again after the next pick. The range check guards the array index: a value of 3
        // is shown but not counted.
        if (state != engine::Animator::StringToHash(_pickState) && value >= 0 && value < 3) {
            ++_seenInternal[static_cast<std::size_t>(value)];
        }
    }
    _text->SetText(engine::Str(_parameter, " = ", value, "   seen 0: ", _seenInternal[0],
                               "  1: ", _seenInternal[1], "  2: ", _seenInternal[2]));
}

void RandomStateView::VisitFields(engine::FieldVisitor& v) {
    v("_animator", _animator);
    v("_text", _text);
    v("_parameter", _parameter);
    v("_pickState", _pickState);
}

void ContactShowcase::OnFirstFrame() {
    // The callback holds a handle instead of `this`, so a contact reported after this component is
    // gone does nothing.
    engine::Handle<ContactShowcase> self(this);
    _tokenInternal =
        _receiver->onCollisionEnter.Subscribe([self](const engine::Collision& collision) {
            ContactShowcase* showcase = self.get();
            if (!showcase) return;
            ++showcase->_hitsInternal;
            if (showcase->_text.IsSet()) {
                showcase->_text->SetText(
                    engine::Str("contacts: ", showcase->_hitsInternal,
                                " (last: ", collision.collider->sceneObject().name(), ")"));
            }
        });
}

void ContactShowcase::OnDestroyed() {
    // The receiver may have been destroyed first, so it is checked before unsubscribing.
    if (Olvarn::ColliderReceiver* receiver = _receiver.get())
        receiver->onCollisionEnter.Unsubscribe(_tokenInternal);
}

void ContactShowcase::VisitFields(engine::FieldVisitor& v) {
    v("_receiver", _receiver);
    v("_text", _text);
}

}  // namespace Showcase
