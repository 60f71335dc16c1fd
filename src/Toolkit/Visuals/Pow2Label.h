#pragma once
// Shows a power of two on a sprite label in its short form (4096 as "4k").
#include <cstdint>

#include "engine/core/Component.h"
#include "src/Toolkit/Visuals/SpriteLabel.h"

namespace Olvarn {

class Pow2Label final : public engine::Component {
public:
    ENGINE_COMPONENT(Pow2Label)

    // Shows `_number` in its short form (the editor command "Update Label").
    void UpdateLabel();
    [[nodiscard]] std::uint64_t number() const noexcept { return _number; }

    // "UpdateLabelBySendMessage" with an int exponent (SceneObject::SendMessage(name, count)):
    // shows 2^count (1 for a count of 0 or less, 0 from 64 on, as doubling wraps), and names the
    // label's object by the short form.
    bool HandleMessageWithArgument(std::string_view message,
                                   const engine::MessageArgument& argument) override;
    void VisitFields(engine::FieldVisitor& v) override;
    void ListCommands(engine::CommandList& commands) override;

private:
    void UpdateLabelBySendMessage(int count);

    engine::Handle<SpriteLabel> _spriteLabel;
    std::uint64_t _number = 0;
};

}  // namespace Olvarn
