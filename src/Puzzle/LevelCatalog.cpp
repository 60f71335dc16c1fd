#include "src/Puzzle/LevelCatalog.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "src/Puzzle/Level.h"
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
        if (entry.path().extension() == ".level") names.push_back(entry.path().stem().string());
    }
    if (error)
        engine::LogError(
            engine::Str("LevelCatalog: cannot list '", _folder, "': ", error.message()));
    std::sort(names.begin(), names.end());

    std::vector<engine::Handle<Olvarn::Prototype::Level>> levels;
    for (const std::string& name : names) {
        // A broken file is logged by the loader and skipped here.
        auto asset = engine::Resources::Load<engine::TemplateAsset>(_folder + "/" + name);
        if (!asset || !asset->root()) continue;
        if (auto* level = asset->root()->GetComponent<Level>()) levels.emplace_back(level);
    }
    if (levels.empty())
        engine::LogError(engine::Str("LevelCatalog: no playable level in '", _folder, "'"));
    manager->SetLevels(std::move(levels));
}

}  // namespace MorvanePuzzle
