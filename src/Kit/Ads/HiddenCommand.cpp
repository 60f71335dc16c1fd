#include "src/Kit/Ads/HiddenCommand.h"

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
}

engine::Camera* HiddenCommand::eventCamera() const {
    if (engine::Camera* camera = _camera.get()) return camera;
    return engine::Camera::Main();
}

void HiddenCommand::Raycast(const engine::PointerEventData& pointer,
                            std::vector<engine::RaycastResult>& results) {
    (void)results;  // it only watches
    const bool pressed = pointer.clickCandidate();
    if (_down) {
        _down = pressed;
        return;
    }
    if (!pressed) return;

    _down = true;
    const engine::Vec2 position = pointer.position();
    const double column = std::floor(position.x * 3.0 / engine::Screen::width());
    const double row = std::floor(position.y * 3.0 / engine::Screen::height());
    if (!(column >= 0 && column <= 2 && row >= 0 && row <= 2)) return;  // on or past an edge

    const char digit = static_cast<char>('1' + static_cast<int>(column) + 3 * static_cast<int>(row));
    if (!_word.empty()) {
        _word.erase(0, 1);
        _word.push_back(digit);
    }
    if (_word == _password && _onMatch) _onMatch();
}

}  // namespace Harlune
