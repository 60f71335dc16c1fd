#pragma once
// Creates the ad wrapper from its template when no active one exists, and keeps it across scene
// loads; so a launcher may sit in every scene: the first creates the wrapper, later ones find it.
#include "engine/core/Component.h"

namespace Harlune::HyperCasual {

class ScalabilityAdWrapperLauncher final : public engine::Component {
public:
    ENGINE_COMPONENT(ScalabilityAdWrapperLauncher)

    static constexpr const char* kTemplatePath = "Harlune/HyperCasual/Prefabs/ScalabilityAdWrapper";

    // Missing template, or a template without the wrapper: an error naming the path.
    void OnFirstFrame() override;
};

}  // namespace Harlune::HyperCasual
