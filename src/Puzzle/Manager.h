#pragma once
// The level-flow manager, specialised for the puzzle: it lends placement previews to the level
// and reports every level's start and end to the ad and attribution wrapper.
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

    // The level templates in play order (the level catalogue fills them from the level files).
    void SetLevels(std::vector<engine::Handle<Olvarn::Prototype::Level>> levels) {
        _levels = std::move(levels);
    }
    [[nodiscard]] const std::vector<engine::Handle<Olvarn::Prototype::Level>>& levels()
        const noexcept {
        return _levels;
    }
    [[nodiscard]] std::int32_t levelIndex() const noexcept { return _levelIndex; }
    [[nodiscard]] std::int32_t levelCompleteCount() const noexcept { return _levelCompleteCount; }
    [[nodiscard]] Olvarn::Prototype::ILevel* currentLevel() const noexcept { return _level.get(); }

    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void OnFirstFrame() override;
    void Prepare() override;

private:
    Olvarn::PoolingContainer<MorvanePreview> _previewPool;
    engine::Handle<Harlune::ScalabilityAdWrapper> _adWrapper;
};

}  // namespace MorvanePuzzle
