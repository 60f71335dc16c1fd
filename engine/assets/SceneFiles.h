#pragma once
// Scenes by build index: scene documents in assets/Scenes ({"objects": [...]}, see DataFile.h)
// and the build list that numbers them, assets/Scenes/BuildList.json:
//   {"scenes": ["Title", "Game"]}   (paths relative to the scenes folder, without ".json")
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class SceneFiles {
public:
    // Where scene documents are read from (default: AssetFolder()/Scenes). An empty path
    // restores the default.
    static void SetRoot(std::filesystem::path root);
    [[nodiscard]] static std::filesystem::path Root();

    // The scene paths of BuildList.json, in build-index order. DataFileError naming the file and
    // the wrong entry when it is missing or bad.
    [[nodiscard]] static std::vector<std::string> ReadBuildList();

    // Builds the scene document `path` (relative to Root(), without extension) into the world's
    // active scene; hooks run once everything is built and resolved. False, with one error line
    // naming the file and what was wrong, when it is missing or bad (nothing is built then).
    static bool Load(World& world, std::string_view path);
};

// Wires World::LoadScene(buildIndex) to the scene documents: sets the world's build list from
// BuildList.json and installs a loader that builds the listed document into the fresh active
// scene. False (logged) when the build list cannot be read; the loader is installed anyway, with
// an empty build list.
bool InstallSceneLoading(World& world);

}  // namespace engine
