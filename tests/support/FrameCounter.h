#pragma once
// A component that counts the frame hooks it is given, for tests of who runs frames and when.
#include "engine/core/Component.h"

namespace testing_support {

class FrameCounter final : public engine::Component {
public:
    ENGINE_COMPONENT(FrameCounter)
    void OnFrame() override { ++frames; }
    void OnAfterFrame() override { ++afterFrames; }
    int frames = 0;
    int afterFrames = 0;
};

}  // namespace testing_support
