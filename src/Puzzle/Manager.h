#pragma once
// The level-flow manager, specialised for the puzzle: it lends placement previews to the level
// and reports every level's start and end to the ad and attribution wrapper.
#include <string>
#include <vector>

#include "src/Prototype/Manager.h"
#include "src/Puzzle/MorvanePreview.h"
#include "src/Toolkit/Core/PoolingContainer.h"

namespace Harlune {
class ScalabilityAdWrapper;
}  // namespace Harlune

namespace MorvanePuzzle {

class Manager final : public Olvarn::Prototype::Manager {
public:
    ENGINE_COMPONENT(Manager)

    MorvanePreview& GetMorvanePreview();
    void CollectMorvanePreviews();
    void NextLevel(bool withGameStart) override;

    // The level templates in play order, made beforehand (the editor's level, a benchmark's).
    void SetLevels(std::vector<engine::Handle<Olvarn::Prototype::Level>> levels) {
        _levelFiles.clear();
        _levels = std::move(levels);
    }
    // The levels in play order as resources of `folder` by name (the level catalogue gives
    // them), each built from its file when it is played, so that start-up builds one. Only the
    // template last built is kept: a game of many levels holds one, not every one it has played,
    // and a level played again is built again. A file that cannot be built is reported by the
    // loader and leaves the list when it is tried.
    void SetLevelFiles(const std::string& folder, std::vector<std::string> names);
    using Olvarn::Prototype::Manager::LevelCount;
    // The template, built when it is not kept (nullptr, and the level has left the list, when
    // its file cannot be built); the one kept before is let go.
    [[nodiscard]] const Olvarn::Prototype::Level* LevelTemplate(std::int32_t index) override;
    // The first level that can be built, trying them in order (nullptr when none can).
    [[nodiscard]] const Olvarn::Prototype::Level* FirstPlayableLevel();
    [[nodiscard]] std::int32_t levelIndex() const noexcept { return _levelIndex; }
    [[nodiscard]] std::int32_t levelCompleteCount() const noexcept { return _levelCompleteCount; }
    [[nodiscard]] Olvarn::Prototype::ILevel* currentLevel() const noexcept { return _level.get(); }

    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void OnFirstFrame() override;
    void Prepare() override;

private:
    // Destroys the level templates built from files, and forgets them.
    void ReleaseBuiltLevels();

    // Resource paths of the levels, beside _levels (whose handles stay empty while the level is
    // not built); empty when the templates were given.
    std::vector<std::string> _levelFiles;
    Olvarn::PoolingContainer<MorvanePreview> _previewPool;
    engine::Handle<Harlune::ScalabilityAdWrapper> _adWrapper;
};

}  // namespace MorvanePuzzle
