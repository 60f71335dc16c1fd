#pragma once
// A key that loads a scene of the build list in place of the open one (by default R reloads the
// first scene): for starting over quickly while testing a build.
#include "engine/core/Component.h"
#include "engine/input/Key.h"

namespace Olvarn {

class SceneReloader final : public engine::Component {
public:
    ENGINE_COMPONENT(SceneReloader)

    // In the frame `_resetKeyCode` went down, loads scene `_sceneIndex` (at the end of the frame,
    // World::LoadScene); an index outside the build list is the engine's index error.
    void OnFrame() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Key _resetKeyCode = engine::Key::R;
    std::int32_t _sceneIndex = 0;
};

}  // namespace Olvarn
