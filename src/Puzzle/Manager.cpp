/*
 * Adds ad wrapper calls, level templates built from files on demand, and a pool of placement
 * previews to the base level flow. With level files, _levelFiles and _levels run in parallel, one
 * handle per path; without them the base class supplies the templates. A template pointer handed
 * out for a file stays good only until another level is built.
 */
#include "src/Puzzle/Manager.h"

#include "engine/assets/Resources.h"
#include "engine/core/World.h"
#include "engine/routine/Routine.h"
#include "src/Kit/Ads/ScalabilityAdWrapper.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/MorvanePreview.h"

namespace MorvanePuzzle {

void Manager::OnFirstFrame() {
    // Found before the base class runs, since Prepare and NextLevel use the wrapper without a null
    // check.
    _adWrapper = world().FindObjectOfType<Harlune::ScalabilityAdWrapper>();
    Olvarn::Prototype::Manager::OnFirstFrame();
}

void Manager::Prepare() {
    Olvarn::Prototype::Manager::Prepare();
    _adWrapper->OnLevelStart();
}

void Manager::NextLevel(bool withGameStart) {
    // Worked out before the base class moves on: with 10 levels it is true when 9 completions have
    // been counted.
    const bool justLooped = _levelCompleteCount + 1 == LevelCount();
    _adWrapper->OnLevelEnd(justLooped);
    engine::StartRoutine(*this, _adWrapper->CoShowInterstitial());
    Olvarn::Prototype::Manager::NextLevel(withGameStart);
}

void Manager::SetLevelFiles(const std::string& folder, std::vector<std::string> names) {
    _levelFiles.clear();
    for (const std::string& name : names) _levelFiles.push_back(folder + "/" + name);
    _levels.assign(_levelFiles.size(), {});
}

const Olvarn::Prototype::Level* Manager::LevelTemplate(std::int32_t index) {
    if (_levelFiles.empty()) return Olvarn::Prototype::Manager::LevelTemplate(index);
    const auto at = static_cast<std::size_t>(index);
    if (_levels[at].IsAlive()) return _levels[at].get();
    // Let go before loading, so that two built templates are not held at once.
    ReleaseBuiltLevels();
    // A broken file is logged by the loader.
    const auto asset = engine::Resources::Load<engine::TemplateAsset>(_levelFiles[at]);
    if (Level* level = asset && asset->root() ? asset->root()->GetComponent<Level>() : nullptr) {
        _levels[at] = engine::Handle<Olvarn::Prototype::Level>(level);
        return level;
    }
    // Both lists lose the entry to stay in step, and later levels move down by one index.
    _levels.erase(_levels.begin() + index);
    _levelFiles.erase(_levelFiles.begin() + index);
    return nullptr;
}

void Manager::ReleaseBuiltLevels() {
    for (std::size_t i = 0; i < _levels.size(); ++i) {
        if (!_levels[i].IsAlive()) continue;
        world().Destroy(_levels[i]->sceneObject());
        engine::Resources::Unload(_levelFiles[i]);
        _levels[i].Reset();
    }
}

const Olvarn::Prototype::Level* Manager::FirstPlayableLevel() {
    while (LevelCount() > 0) {
        // A file that fails leaves the list, so index 0 names the next file on the following turn.
        if (const auto* level = LevelTemplate(0)) return level;
    }
    return nullptr;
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
