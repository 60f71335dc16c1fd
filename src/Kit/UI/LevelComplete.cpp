/*
 * Both operations go through the image handle that VisitFields exposes; it must be set before the
 * first frame, which calls Hide.
 */
#include "src/Kit/UI/LevelComplete.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"

namespace Harlune::HyperCasual {

void LevelComplete::Show() {
    image->SetEnabled(true);
}

void LevelComplete::Hide() {
    image->SetEnabled(false);
}

void LevelComplete::VisitFields(engine::FieldVisitor& visitor) {
    Component::VisitFields(visitor);
    visitor("image", image);
}

}  // namespace Harlune::HyperCasual
