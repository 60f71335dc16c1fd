/*
 * Checks one configurable key each frame and, on its press, has the world load the scene of the
 * configured index.
 */
#include "src/Toolkit/Visuals/SceneReloader.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Olvarn {

void SceneReloader::OnFrame() {
    if (engine::Input::KeyDown(_resetKeyCode)) world().LoadScene(_sceneIndex);
}

void SceneReloader::VisitFields(engine::FieldVisitor& v) {
    v("_resetKeyCode", _resetKeyCode);
    v("_sceneIndex", _sceneIndex);
}

}  // namespace Olvarn
