#include "app/showcase/ShowcaseTypes.h"

#include "app/showcase/ShowcaseDrivers.h"
#include "app/showcase/ShowcasePages.h"
#include "engine/core/TypeRegistry.h"

namespace Showcase {

void RegisterShowcaseTypes() {
    engine::ComponentTypes::Register<ShowcasePages>();
    engine::ComponentTypes::Register<ShowcasePageButton>();
    engine::ComponentTypes::Register<ParticleShowcase>();
    engine::ComponentTypes::Register<RagdollShowcase>();
    engine::ComponentTypes::Register<BallDropper>();
    engine::ComponentTypes::Register<DragHandle>();
    engine::ComponentTypes::Register<ArrowShowcase>();
    engine::ComponentTypes::Register<Spinner>();
    engine::ComponentTypes::Register<CullingShowcase>();
}

}  // namespace Showcase
