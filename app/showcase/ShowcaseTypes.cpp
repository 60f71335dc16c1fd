/*
 * Makes the showcase's components known to the engine's type registry, so that data files can
 * refer to them.
 */
#include "app/showcase/ShowcaseTypes.h"

#include "app/showcase/ShowcaseDebugDrivers.h"
#include "app/showcase/ShowcaseDrivers.h"
#include "app/showcase/ShowcasePages.h"
#include "app/showcase/ShowcaseVisualDrivers.h"
#include "engine/core/TypeRegistry.h"

namespace Showcase {

// The list covers every component class of the four showcase headers included above. A component
// added to one of them needs its own line here, and one that is removed has to leave the list as
// well.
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
    engine::ComponentTypes::Register<LabelShowcase>();
    engine::ComponentTypes::Register<HeapShowcase>();
    engine::ComponentTypes::Register<GaugeShowcase>();
    engine::ComponentTypes::Register<MessageBoard>();
    engine::ComponentTypes::Register<HoldMeter>();
    engine::ComponentTypes::Register<RandomStateView>();
    engine::ComponentTypes::Register<ContactShowcase>();
}

}  // namespace Showcase
