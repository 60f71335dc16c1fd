/*
 * Looks on the first frame for a live ad wrapper and, when there is none, clones one from the
 * template and marks the clone to outlive scene loads.
 */
#include "src/Kit/Ads/ScalabilityAdWrapperLauncher.h"

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "src/Kit/Ads/ScalabilityAdWrapper.h"

namespace Harlune::HyperCasual {

void ScalabilityAdWrapperLauncher::OnFirstFrame() {
    engine::World& scene = world();
    if (scene.FindObjectOfType<ScalabilityAdWrapper>()) return;
    engine::SceneObject* root = engine::Resources::LoadTemplate(kTemplatePath);
    ScalabilityAdWrapper* original = root ? root->GetComponent<ScalabilityAdWrapper>() : nullptr;
    if (!original) {
        engine::LogError(
            engine::Str("ScalabilityAdWrapperLauncher: no ScalabilityAdWrapper template at '",
                        kTemplatePath, "'"));
        return;
    }
    // The loaded template is only the source to copy, so the survival mark goes on the clone.
    ScalabilityAdWrapper& wrapper = scene.Instantiate(*original);
    scene.MarkSurvivesSceneLoad(wrapper.sceneObject());
}

}  // namespace Harlune::HyperCasual
