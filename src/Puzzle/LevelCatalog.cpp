/*
 * Lists the level files of one folder at start-up and hands their names to the Manager on the same
 * object; without one it logs an error and stops.
 */
#include "src/Puzzle/LevelCatalog.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "src/Puzzle/Manager.h"

namespace MorvanePuzzle {

void LevelCatalog::OnCreated() {
    Manager* manager = sceneObject().GetComponent<Manager>();
    if (!manager) {
        engine::LogError(engine::Str("LevelCatalog on '", sceneObject().name(),
                                     "': no puzzle manager beside it"));
        return;
    }
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(engine::Resources::Root() / _folder, error)) {
        // The manager gets bare names: "Level01.level" becomes "Level01".
        if (entry.path().extension() == ".level") names.push_back(entry.path().stem().string());
    }
    if (error)
        engine::LogError(
            engine::Str("LevelCatalog: cannot list '", _folder, "': ", error.message()));
    // Directory order is unspecified. The sort compares characters, so "Level10" comes before
    // "Level2" unless numbers are zero-padded.
    std::sort(names.begin(), names.end());

    if (names.empty())
        engine::LogError(engine::Str("LevelCatalog: no level file in '", _folder, "'"));
    // Built when first played: start-up builds only the first.
    manager->SetLevelFiles(_folder, std::move(names));
}

}  // namespace MorvanePuzzle
