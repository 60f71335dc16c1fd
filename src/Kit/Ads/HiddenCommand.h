#pragma once
// A tap-pattern unlock: the screen is a 3 x 3 grid numbered like a numeric keypad (1 at the lower
// left, 9 at the upper right); every new press adds the digit of its region to a sliding word as
// long as the pattern, and onMatch is raised whenever the word equals the pattern. It is a
// raycaster of the pointer system only to watch every pointer on every pass: it never reports a
// hit, so it takes nothing away from other input. A press is counted once however long it is held;
// while one pointer holds a press, presses of other pointers add nothing (several at once count
// once), and pointers that press nothing (a hovering mouse) change nothing.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/input/Camera.h"
#include "engine/input/Raycaster.h"

namespace Harlune {

class HiddenCommand final : public engine::Raycaster {
public:
    ENGINE_COMPONENT(HiddenCommand)

    // The pattern used when the scene leaves it empty: nine blanks, which no press can match.
    static constexpr const char* kInertPassword = "         ";

    // The callback raised on every match (an empty one: nothing is raised).
    void SetOnMatch(std::function<void()> onMatch) { _onMatch = std::move(onMatch); }

    [[nodiscard]] const std::string& password() const noexcept { return _password; }
    // Takes effect at creation (the word is sized then).
    void SetPassword(std::string password) { _password = std::move(password); }
    // The last presses, oldest first, as long as the pattern (blanks before enough presses).
    [[nodiscard]] const std::string& word() const noexcept { return _word; }
    // Some pointer holds a press (counted, or pressed while another was held) not yet released.
    [[nodiscard]] bool down() const noexcept { return !_holding.empty(); }
    void SetCamera(engine::Camera* camera) noexcept { _camera = camera; }

    // `camera` when set, else the scene's main camera.
    [[nodiscard]] engine::Camera* eventCamera() const override;
    // Watches the pointer's press flag and position; never adds to `results`.
    void Raycast(const engine::PointerEventData& pointer,
                 std::vector<engine::RaycastResult>& results) override;

    void VisitFields(engine::FieldVisitor& visitor) override;
    void OnCreated() override;

private:
    engine::Handle<engine::Camera> _camera;
    std::string _password;
    std::function<void()> _onMatch;
    static constexpr std::size_t kTypicalPointers = 11;  // ten fingers and a mouse
    std::string _word;
    // The pointers holding a press, so each press counts once whatever the others do.
    std::vector<engine::Handle<const engine::PointerEventData>> _holding;
};

}  // namespace Harlune
