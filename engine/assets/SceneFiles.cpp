/*
 * Finds scene documents on disk and feeds them to a World. InstallSceneLoading ties it together:
 * it hands the world a loader that calls SceneFiles::Load, then the list from ReadBuildList. Both
 * readers resolve their file under Root(), so a SetRoot call affects the next read and not a build
 * list already handed over. ReadBuildList throws DataFileError, while Load logs path and read
 * errors and returns false.
 */
#include "engine/assets/SceneFiles.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/DataFile.h"
#include "engine/assets/Resources.h"
#include "engine/core/Errors.h"
#include "engine/core/FileText.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Shared by SetRoot and Root; an empty path means no override.
std::filesystem::path& RootOverride() {
    static std::filesystem::path root;
    return root;
}

// False only when the file cannot be opened. An empty file gives empty text and true, so it is
// left to the parser to reject.
bool ReadWholeFile(const std::filesystem::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = std::move(bytes).str();
    return true;
}

}  // namespace

void SceneFiles::SetRoot(std::filesystem::path root) {
    RootOverride() = std::move(root);
}

std::filesystem::path SceneFiles::Root() {
    if (!RootOverride().empty()) return RootOverride();
    return AssetFolder() / "Scenes";
}

std::vector<std::string> SceneFiles::ReadBuildList() {
    const std::string prefix = "build list 'BuildList.json'";
    std::string text;
    std::filesystem::path file;
    try {
        file = ResolveInsideFolder(Root(), "BuildList.json", prefix.c_str());
    } catch (const InvalidArgumentError& error) {
        // Rethrown as DataFileError, the one type InstallSceneLoading catches.
        throw DataFileError(error.what());
    }
    if (!ReadWholeFile(file, text))
        throw DataFileError(Str(prefix, ": cannot read '", file.string(), "'"));
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(WithoutByteOrderMark(text));
    } catch (const nlohmann::json::exception& error) {
        throw DataFileError(Str(prefix, ": ", error.what()));
    }
    const auto scenes = json.is_object() ? json.find("scenes") : json.end();
    // The size test refuses extra members beside "scenes". An empty array passes and yields an
    // empty list.
    if (!json.is_object() || json.size() != 1 || scenes == json.end() || !scenes->is_array()) {
        throw DataFileError(Str(prefix, ": /: expected {\"scenes\": [\"scene path\", ...]}"));
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < scenes->size(); ++i) {
        const auto& entry = (*scenes)[i];
        if (!entry.is_string())
            throw DataFileError(Str(prefix, ": /scenes/", i, ": expected a string"));
        try {
            // Order is kept, since the position is the build index: ["Title", "./Game"] gives
            // "Title" at 0 and "Game" at 1.
            paths.push_back(NormaliseResourcePath(entry.get<std::string>(), "scene path"));
        } catch (const InvalidArgumentError& error) {
            throw DataFileError(Str(prefix, ": /scenes/", i, ": ", error.what()));
        }
    }
    return paths;
}

bool SceneFiles::Load(World& world, std::string_view path) {
    std::string key;
    try {
        key = NormaliseResourcePath(path, "SceneFiles::Load");
    } catch (const InvalidArgumentError& error) {
        LogError(error.what());
        return false;
    }
    const std::string fileName = key + ".json";
    std::string text;
    std::filesystem::path file;
    try {
        // The temporary message string lives until the call returns, so its c_str() stays valid
        // throughout.
        file = ResolveInsideFolder(Root(), fileName, Str("scene '", fileName, "'").c_str());
    } catch (const InvalidArgumentError& error) {
        LogError(error.what());
        return false;
    }
    if (!ReadWholeFile(file, text)) {
        LogError(Str("scene '", fileName, "': cannot read '", file.string(), "'"));
        return false;
    }
    return DataFile::LoadScene(world, text, fileName);
}

bool InstallSceneLoading(World& world) {
    // Installed before the list is read, so a failed read still leaves the loader in place. Load's
    // result is dropped here.
    world.SetSceneLoader(
        [](World& target, const std::string& path) { SceneFiles::Load(target, path); });
    try {
        world.SetBuildList(SceneFiles::ReadBuildList());
        return true;
    } catch (const DataFileError& error) {
        LogError(error.what());
        world.SetBuildList({});
        return false;
    }
}

}  // namespace engine
