#pragma once
// A component that counts the pointer presses it is given, for tests of who receives a press.
#include "engine/core/Component.h"
#include "engine/input/PointerHandlers.h"

namespace testing_support {

class PressCounter final : public engine::Component, public engine::PointerDownHandler {
public:
    ENGINE_COMPONENT(PressCounter)
    void OnPointerDown(engine::PointerEventData&) override { ++presses; }
    int presses = 0;
};

}  // namespace testing_support
