#pragma once
// The debugging page's helpers: a board that shows what the scene's event calls tell it, a meter
// of the hidden gesture's hold, a view of the random animator parameter, and a contact counter.
#include <array>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "src/Toolkit/Visuals/ColliderReceiver.h"
#include "src/Toolkit/Visuals/HiddenCommand.h"

namespace Showcase {

// A text that scene events write to: the message "Count" counts one up and shows
// `_prefix` + the count; "Show" with a text shows `_prefix` + that text.
class MessageBoard final : public engine::Component {
public:
    ENGINE_COMPONENT(MessageBoard)

    [[nodiscard]] int count() const noexcept { return _countInternal; }
    [[nodiscard]] const std::string& shown() const noexcept { return _shownInternal; }

    bool HandleMessageWithArgument(std::string_view message,
                                   const engine::MessageArgument& argument) override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void Write(const std::string& text);

    engine::Handle<engine::Text> _text;
    std::string _prefix;
    int _countInternal = 0;
    std::string _shownInternal;
};

// Shows how long the four corners have been held, against the gesture's wait.
class HoldMeter final : public engine::Component {
public:
    ENGINE_COMPONENT(HoldMeter)

    void OnAfterFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<Olvarn::HiddenCommand> _gesture;
    engine::Handle<engine::Text> _text;
};

// Shows the animator's integer parameter `_parameter` and how often each value 0, 1, 2 led from
// the state `_pickState` to another.
class RandomStateView final : public engine::Component {
public:
    ENGINE_COMPONENT(RandomStateView)

    [[nodiscard]] const std::array<int, 3>& seen() const noexcept { return _seenInternal; }

    void OnAfterFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::Animator> _animator;
    engine::Handle<engine::Text> _text;
    std::string _parameter = "random";
    std::string _pickState = "Pick";
    std::int32_t _lastStateInternal = 0;
    std::array<int, 3> _seenInternal{};
};

// Counts the collisions the relay reports and shows the count and what hit last.
class ContactShowcase final : public engine::Component {
public:
    ENGINE_COMPONENT(ContactShowcase)

    [[nodiscard]] int hits() const noexcept { return _hitsInternal; }

    void OnFirstFrame() override;
    void OnDestroyed() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<Olvarn::ColliderReceiver> _receiver;
    engine::Handle<engine::Text> _text;
    Olvarn::Event<const engine::Collision&>::Token _tokenInternal = 0;
    int _hitsInternal = 0;
};

}  // namespace Showcase
