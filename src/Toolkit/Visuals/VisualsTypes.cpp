/*
 * Enters the visual components in the engine's component type registry. One call walks a fixed
 * list from top to bottom, one registration per type, and keeps no state here. The include list
 * and the registration list belong together: a component added to one needs its entry in the
 * other.
 */
#include "src/Toolkit/Visuals/VisualsTypes.h"

#include "engine/core/TypeRegistry.h"
#include "src/Toolkit/Visuals/ActiveRagdoll.h"
#include "src/Toolkit/Visuals/AnimationEventReceiver.h"
#include "src/Toolkit/Visuals/CameraAABB.h"
#include "src/Toolkit/Visuals/ColliderReceiver.h"
#include "src/Toolkit/Visuals/DoodleCollider2DMaker.h"
#include "src/Toolkit/Visuals/FPSView.h"
#include "src/Toolkit/Visuals/Gauge.h"
#include "src/Toolkit/Visuals/GraphicColorController.h"
#include "src/Toolkit/Visuals/Heaper.h"
#include "src/Toolkit/Visuals/HiddenCommand.h"
#include "src/Toolkit/Visuals/OutOfScreen.h"
#include "src/Toolkit/Visuals/ParticleSystemPlayQueue.h"
#include "src/Toolkit/Visuals/ParticleSystemRotator.h"
#include "src/Toolkit/Visuals/Placers.h"
#include "src/Toolkit/Visuals/PointerScaleAnimation.h"
#include "src/Toolkit/Visuals/Pow2Label.h"
#include "src/Toolkit/Visuals/RandomState.h"
#include "src/Toolkit/Visuals/SceneReloader.h"
#include "src/Toolkit/Visuals/SiblingSetter.h"
#include "src/Toolkit/Visuals/SpriteLabel.h"
#include "src/Toolkit/Visuals/Tilter.h"
#include "src/Toolkit/Visuals/TwoPointArrow.h"

namespace Olvarn {

// The concrete type is passed as a template argument, so its header has to be included above; a
// forward declaration would not let the registry create objects of it.
void RegisterVisualsTypes() {
    engine::ComponentTypes::Register<ActiveRagdoll>();
    // The empty angle brackets select the template's default arguments. This line therefore
    // registers that one instantiation, and another set of arguments needs a line of its own.
    engine::ComponentTypes::Register<AnimationEventReceiver<>>();
    engine::ComponentTypes::Register<AnimationEventWithStringReceiver>();
    engine::ComponentTypes::Register<CameraAABB>();
    engine::ComponentTypes::Register<ColliderReceiver>();
    engine::ComponentTypes::Register<DoodleCollider2DMaker>();
    engine::ComponentTypes::Register<FPSView>();
    // Olvarn.UI
    engine::ComponentTypes::Register<UI::Gauge>();
    engine::ComponentTypes::Register<UI::GraphicColorController>();
    engine::ComponentTypes::Register<GridPlacer>();
    engine::ComponentTypes::Register<Heaper>();
    engine::ComponentTypes::Register<HiddenCommand>();
    engine::ComponentTypes::Register<OutOfScreen>();
    engine::ComponentTypes::Register<ParticleSystemPlayQueue>();
    engine::ComponentTypes::Register<ParticleSystemRotator>();
    engine::ComponentTypes::Register<PointerScaleAnimation>();
    engine::ComponentTypes::Register<Pow2Label>();
    engine::ComponentTypes::Register<RandomPlacer>();
    // This type is a state behaviour as well as a component; it is registered here through its
    // component side like the others.
    engine::ComponentTypes::Register<RandomState>();
    engine::ComponentTypes::Register<SceneReloader>();
    engine::ComponentTypes::Register<SiblingSetter>();
    engine::ComponentTypes::Register<SpriteLabel>();
    engine::ComponentTypes::Register<Tilter>();
    engine::ComponentTypes::Register<TwoPointArrow>();
}

}  // namespace Olvarn
