#pragma once
// Connects the pointer handlers on its own object to the scene's first touch controller, so that
// a component written for pointer events receives the controller's events without being hit by
// the pointer itself. For each of press, begin drag, drag, end drag and release, the first
// component of the object that handles it is subscribed on the listener's first frame and
// unsubscribed when the listener is destroyed. Without a controller in the scene it does nothing.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/Component.h"
#include "src/Toolkit/Input/TouchController.h"

namespace Olvarn {

class TouchControlListener final : public engine::Component {
public:
    ENGINE_COMPONENT(TouchControlListener)

    [[nodiscard]] TouchController* controller() const noexcept { return _controller.get(); }

    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    engine::Handle<TouchController> _controller;
    // Per event, in the order press, begin drag, drag, end drag, release.
    std::array<std::optional<TouchController::PointerEventDelegate::Token>, 5> _tokens{};
};

}  // namespace Olvarn
