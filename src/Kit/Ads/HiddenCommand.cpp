#include "src/Kit/Ads/HiddenCommand.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Screen.h"

namespace Harlune {

void HiddenCommand::VisitFields(engine::FieldVisitor& v) {
    v("camera", _camera);
    v("password", _password);
}

void HiddenCommand::OnCreated() {
    if (_password.empty()) _password = kInertPassword;
    _word.assign(_password.size(), ' ');
    _holding.reserve(kTypicalPointers);
}

engine::Camera* HiddenCommand::eventCamera() const {
    if (engine::Camera* camera = _camera.get()) return camera;
    return engine::Camera::Main();
}

void HiddenCommand::Raycast(const engine::PointerEventData& pointer,
                            std::vector<engine::RaycastResult>& results) {
    (void)results;  // it only watches
    // Records of touches that have gone are dropped, so they hold nothing.
    std::erase_if(_holding, [](const engine::Handle<const engine::PointerEventData>& held) {
        return !held.IsAlive();
    });
    const bool pressing = pointer.pressed() && pointer.clickCandidate();
    const engine::Handle<const engine::PointerEventData> self(&pointer);
    const auto held = std::find(_holding.begin(), _holding.end(), self);
    if (held != _holding.end()) {
        if (!pressing) _holding.erase(held);  // released or dragged away: this pointer re-arms
        return;
    }
    if (!pressing) return;

    // A press counts only when no other pointer is already holding one.
    const bool counts = _holding.empty();
    _holding.push_back(self);
    if (!counts) return;
    const engine::Vec2 position = pointer.position();
    const double column = std::floor(position.x * 3.0 / engine::Screen::width());
    const double row = std::floor(position.y * 3.0 / engine::Screen::height());
    if (!(column >= 0 && column <= 2 && row >= 0 && row <= 2)) return;  // on or past an edge

    const char digit =
        static_cast<char>('1' + static_cast<int>(column) + 3 * static_cast<int>(row));
    if (!_word.empty()) {
        _word.erase(0, 1);
        _word.push_back(digit);
    }
    if (_word == _password && _onMatch) _onMatch();
}

}  // namespace Harlune
