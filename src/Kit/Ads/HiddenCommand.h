#pragma once
// A tap-pattern unlock: the screen is a 3 x 3 grid numbered like a numeric keypad (1 at the lower
// left, 9 at the upper right); every new press adds the digit of its region to a sliding word as
// long as the pattern, and onMatch is raised whenever the word equals the pattern. It is a
// raycaster of the pointer system only to watch every pointer on every pass: it never reports a
// hit, so it takes nothing away from other input. Presses of several pointers at once count once.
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
    // A press has been counted and not yet seen released.
    [[nodiscard]] bool down() const noexcept { return _down; }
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
    std::string _word;
    bool _down = false;
};

}  // namespace Harlune
