#include "src/Puzzle/Manager.h"

#include "engine/core/World.h"
#include "engine/routine/Routine.h"
#include "src/Kit/Ads/ScalabilityAdWrapper.h"
#include "src/Puzzle/MorvanePreview.h"

namespace MorvanePuzzle {

void Manager::OnFirstFrame() {
    _adWrapper = world().FindObjectOfType<Harlune::ScalabilityAdWrapper>();
    Olvarn::Prototype::Manager::OnFirstFrame();
}

void Manager::Prepare() {
    Olvarn::Prototype::Manager::Prepare();
    _adWrapper->OnLevelStart();
}

void Manager::NextLevel(bool withGameStart) {
    const bool justLooped = _levelCompleteCount + 1 == static_cast<std::int32_t>(_levels.size());
    _adWrapper->OnLevelEnd(justLooped);
    engine::StartRoutine(*this, _adWrapper->CoShowInterstitial());
    Olvarn::Prototype::Manager::NextLevel(withGameStart);
}

MorvanePreview& Manager::GetMorvanePreview() {
    return _previewPool.Get();
}

void Manager::CollectMorvanePreviews() {
    _previewPool.CollectAll();
}

void Manager::VisitFields(engine::FieldVisitor& visitor) {
    Olvarn::Prototype::Manager::VisitFields(visitor);
    visitor("_previewPool", _previewPool);
}

}  // namespace MorvanePuzzle
