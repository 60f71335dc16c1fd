/*
 * Formats a number as short text and passes it to a sprite label. The editor command uses the
 * stored `_number`, while the message computes a power from its argument and leaves `_number`
 * unchanged.
 */
#include "src/Toolkit/Visuals/Pow2Label.h"

#include <variant>

#include "engine/core/SceneObject.h"
#include "src/Toolkit/Visuals/PowerOf2.h"

namespace Olvarn {

void Pow2Label::UpdateLabel() {
    _spriteLabel->UpdateImages(PowerOf2::ToPowerOf2Str(_number));
}

bool Pow2Label::HandleMessageWithArgument(std::string_view message,
                                          const engine::MessageArgument& argument) {
    const auto* count = std::get_if<std::int32_t>(&argument);
    // Both the name and the argument type must match, otherwise the label stays as it is.
    if (message != "UpdateLabelBySendMessage" || !count) return false;
    UpdateLabelBySendMessage(*count);
    return true;
}

void Pow2Label::UpdateLabelBySendMessage(int count) {
    std::uint64_t n = 1;
    for (int i = 0; i < count && n != 0; ++i) n *= 2;  // wraps to 0 at 2^64
    std::string shown = PowerOf2::ToPowerOf2Str(n);
    // The name is set first because the next line moves the text away.
    sceneObject().SetName(shown);
    _spriteLabel->UpdateImages(std::move(shown));
}

void Pow2Label::VisitFields(engine::FieldVisitor& v) {
    v("_spriteLabel", _spriteLabel);
    // The visitor works on a signed local that is copied back afterwards, so a loaded value
    // reaches `_number`. Numbers from 2^63 up pass through as negatives and return unchanged.
    auto number = static_cast<std::int64_t>(_number);  // saved as the same 64 bits
    v("_number", number);
    _number = static_cast<std::uint64_t>(number);
}

void Pow2Label::ListCommands(engine::CommandList& commands) {
    commands("Update Label", [this] { UpdateLabel(); });
}

}  // namespace Olvarn
