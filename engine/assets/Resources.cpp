/*
 * Turns extensionless resource paths into loaded assets and caches them under their normalised
 * path. A synchronous load checks the cache, searches the root for the path plus each registered
 * extension, reads the file and decodes it on the calling thread. An asynchronous load does the
 * search and read on a worker, decodes there if the loader allows it, and is completed by a frame
 * step that fills the cache and the waiting requests. Both share one ResourceState, which has no
 * lock, so workers get copies of the root and loader list and the frame step does the caching and
 * logging. Unload counters tell a load in flight that its result must not be cached.
 */
#include "engine/assets/Resources.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "engine/assets/DataFile.h"
#include "engine/assets/ResourceDecoders.h"
#include "engine/core/Errors.h"
#include "engine/core/FileText.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {
namespace {

struct LoaderEntry {
    std::string extension;
    ResourceLoader loader;
};

// Process-wide state behind the Resources and ResourceLoaders functions, reached through State().
// It has no mutex, so code running on a worker must not touch it.
struct ResourceState {
    // Empty until SetRoot is called; Resources::Root() then falls back to AssetFolder().
    std::filesystem::path root;
    // Order matters: Find tries the extensions from front to back and the first existing file
    // wins.
    std::vector<LoaderEntry> loaders;
    // Keyed by the result of NormaliseResourcePath, without extension, so a path has one cached
    // asset even if files with several extensions exist for it.
    std::unordered_map<std::string, std::shared_ptr<Asset>> cache;
    // Bumped by Unload/UnloadAll of a path, so a load in flight knows not to cache its result.
    std::unordered_map<std::string, std::uint64_t> unloadCounts;
    std::uint64_t unloadAllCount = 0;
    bool builtinsRegistered = false;
};

ResourceState& State() {
    static ResourceState state;
    return state;
}

// These adapters give the typed decoders the common loader signature. Text and Ogg move the bytes
// on because their decoders take the string by value; image and WAV decoders only read it.
std::shared_ptr<Asset> LoadText(const std::string& file, std::string bytes) {
    return DecodeText(file, std::move(bytes));
}
std::shared_ptr<Asset> LoadImage(const std::string& file, std::string bytes) {
    return DecodeImage(file, bytes);
}
std::shared_ptr<Asset> LoadWav(const std::string& file, std::string bytes) {
    return DecodeWav(file, bytes);
}
std::shared_ptr<Asset> LoadOgg(const std::string& file, std::string bytes) {
    return DecodeOgg(file, std::move(bytes));
}

// Fills in the built-in loaders on first use. Register also goes through here, so the built-ins
// are in place before a custom loader is added and the assignment below cannot wipe one out.
std::vector<LoaderEntry>& Loaders() {
    ResourceState& state = State();
    if (!state.builtinsRegistered) {
        state.builtinsRegistered = true;
        // JSON documents build scene objects, so they decode on the main thread.
        state.loaders = {{".json", {&DataFile::DecodeResource, false}},
                         {".txt", {&LoadText}},
                         {".csv", {&LoadText}},
                         {".png", {&LoadImage}},
                         {".jpg", {&LoadImage}},
                         {".jpeg", {&LoadImage}},
                         {".wav", {&LoadWav}},
                         {".ogg", {&LoadOgg}}};
    }
    return state.loaders;
}

}  // namespace

// Resolves symbolic links in both paths before comparing them, so a link inside the folder that
// points elsewhere is caught although its own path looks contained. Returns the resolved file
// path; `what` opens the error messages.
std::filesystem::path ResolveInsideFolder(const std::filesystem::path& folder,
                                          const std::filesystem::path& relative, const char* what) {
    std::error_code error;
    const std::filesystem::path realFolder = std::filesystem::weakly_canonical(folder, error);
    const std::filesystem::path realFile =
        std::filesystem::weakly_canonical(folder / relative, error);
    if (error) throw InvalidArgumentError(Str(what, ": cannot be resolved: ", error.message()));
    // Component-wise, so "/a/bc" is not taken to lie inside "/a/b".
    const auto folderEnd =
        std::mismatch(realFolder.begin(), realFolder.end(), realFile.begin(), realFile.end()).first;
    // The file is inside only if every component of the folder was matched. Folder "/a/b" against
    // "/a/bc/x" stops at "b" versus "bc", short of the folder's end, so it is refused.
    if (folderEnd != realFolder.end()) {
        throw InvalidArgumentError(Str(what, ": a symbolic link leads it to '",
                                       PrintableText(realFile.string()), "', outside the folder '",
                                       PrintableText(realFolder.string()),
                                       "'; files there are not read"));
    }
    return realFile;
}

// Gives the cache key for a caller's path, so different spellings meet in one entry:
// "ui//icons/./ok/" becomes "ui/icons/ok". Throws InvalidArgumentError, prefixed with `where`, for
// a path that cannot name a resource.
std::string NormaliseResourcePath(std::string_view path, const char* where) {
    if (path.empty()) throw InvalidArgumentError(Str(where, ": resource path '' is empty"));
    // System calls take C strings that end at a NUL, so the file opened would differ from the key.
    if (path.find('\0') != std::string_view::npos) {
        throw InvalidArgumentError(Str(where, ": a resource path contains a NUL byte"));
    }
    const std::filesystem::path given{std::string(path)};
    // is_absolute() alone is not enough on Windows, where "/x" and "C:x" are not absolute yet
    // still leave the resource folder when joined to it.
    if (given.is_absolute() || path.front() == '/' || given.has_root_name()) {
        throw InvalidArgumentError(
            Str(where, ": resource path '", path,
                "' is absolute; resource paths are relative to the resource folder"));
    }
    // Checked before normalising, because lexically_normal() would fold "a/../b" into "b" and hide
    // the "..". Such a path is refused even when it would end up inside the folder.
    for (const auto& part : given) {
        if (part == "..") {
            throw InvalidArgumentError(Str(where, ": resource path '", path,
                                           "' climbs out of the resource folder with '..'"));
        }
    }
    std::string normal = given.lexically_normal().generic_string();
    while (!normal.empty() && normal.back() == '/') normal.pop_back();
    if (normal.empty() || normal == ".") {
        throw InvalidArgumentError(Str(where, ": resource path '", path, "' names no file"));
    }
    return normal;
}

namespace {

// A cached template whose world has gone (or whose root was destroyed) is stale.
bool IsUsable(const std::shared_ptr<Asset>& asset) {
    if (const auto* templ = dynamic_cast<const TemplateAsset*>(asset.get()))
        return templ->root() != nullptr;
    return true;
}

// Holds everything needed to read and decode without looking at the loader list again, so it can
// be handed between threads.
struct FoundFile {
    std::string fileName;  // resource path with extension
    std::filesystem::path fullPath;
    ResourceLoader loader;
};

// The file for `path` under `root`, by the loaders' extensions; InvalidArgumentError when the one
// found leads out of `root` through a symbolic link.
std::optional<FoundFile> Find(const std::filesystem::path& root, const std::string& path,
                              const std::vector<LoaderEntry>& loaders) {
    for (const LoaderEntry& entry : loaders) {
        // The extension is appended, not substituted, so "icon.v2" looks for "icon.v2.png".
        std::string fileName = path + entry.extension;
        std::filesystem::path full = root / fileName;
        std::error_code error;
        // The error_code overload returns false for a missing or unreachable file instead of
        // throwing, so the search moves on to the next extension.
        if (std::filesystem::is_regular_file(full, error)) {
            // A file that leads outside the root ends the search with an exception; later
            // extensions are not tried.
            full = ResolveInsideFolder(root, fileName, Str("resource '", fileName, "'").c_str());
            return FoundFile{std::move(fileName), std::move(full), entry.loader};
        }
    }
    return std::nullopt;
}

std::string ReadFile(const FoundFile& file) {
    std::ifstream in(file.fullPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file sets failbit on `bytes`, not on `in`, so it yields an empty string; a file
    // that did not open leaves `in` failed and throws.
    if (!in && !in.eof())
        throw InvalidArgumentError(Str("resource '", file.fileName, "': cannot be read"));
    return std::move(bytes).str();
}

// Reads the shared loader list and root, so Work reports a missing file through an empty Outcome
// and Finish builds this text on the main thread.
std::string MissingMessage(const std::string& path) {
    std::string tried;
    for (const LoaderEntry& entry : Loaders())
        tried += (tried.empty() ? "" : ", ") + entry.extension;
    return Str("Resources: no resource at '", path, "' under '", Resources::Root().string(),
               "' (tried ", tried, ")");
}

// Decodes on the main thread; nullptr after logging when the bytes do not decode.
std::shared_ptr<Asset> Decode(const FoundFile& file, std::string bytes) {
    try {
        std::shared_ptr<Asset> asset = file.loader.decode(file.fileName, std::move(bytes));
        if (!asset) LogError(Str("resource '", file.fileName, "': decoded to nothing"));
        return asset;
    } catch (const std::exception& error) {
        LogError(error.what());
        return nullptr;
    }
}

}  // namespace

// Completes asynchronous loads on the main thread, once per frame in the Input phase.
class ResourceLoading final : public WorldSystem {
public:
    explicit ResourceLoading(World& world) : _world(world) {
        world.AddFrameStep(FramePhase::Input, [this] { Poll(); });
    }
    ~ResourceLoading() override {
        // The futures' destructors wait for the worker threads.
        _jobs.clear();
    }

    // Joins `request` to a job already running for the path, or starts one. A job begun before an
    // Unload of the path has an older stamp and is not joined, so a request made after the Unload
    // reads the file afresh.
    void Start(const std::shared_ptr<ResourceRequest>& request, const std::string& path) {
        for (Job& job : _jobs) {
            if (job.path == path && job.unloadStamp == UnloadStamp(path)) {
                job.requests.push_back(request);
                return;
            }
        }
        Job job;
        job.path = path;
        job.startFrame = _world.time().frameCount;
        job.unloadStamp = UnloadStamp(path);
        job.requests.push_back(request);
        ResourceState& state = State();
        // A cached asset still goes through a job with a ready future, so the request completes in
        // a later Poll just like one that reads a file.
        if (auto it = state.cache.find(path); it != state.cache.end() && IsUsable(it->second)) {
            std::promise<Outcome> ready;
            ready.set_value(Outcome{it->second, {}, {}, {}, true});
            job.outcome = ready.get_future();
        } else {
            // The captures are evaluated here, on the calling thread, and copied into the lambda;
            // Work therefore never reads State(). std::launch::async forces a real thread, as a
            // deferred task would never report ready to Poll's wait_for.
            job.outcome = std::async(std::launch::async,
                                     [root = Resources::Root(), path, loaders = Loaders()] {
                                         return Work(root, path, loaders);
                                     });
        }
        _jobs.push_back(std::move(job));
    }

private:
    // What a worker hands to Finish. No file, no asset and no error means nothing was found; a
    // file with `finished` false means the bytes still have to be decoded on the main thread.
    struct Outcome {
        std::shared_ptr<Asset> asset;
        std::optional<FoundFile> file;
        std::string bytes;  // for loaders that decode on the main thread
        std::string error;
        bool finished = false;
    };
    struct Job {
        std::string path;
        std::int64_t startFrame = 0;
        // UnloadStamp(path) when the job started; Finish caches the result only if it is
        // unchanged.
        std::uint64_t unloadStamp = 0;
        std::future<Outcome> outcome;
        std::vector<std::shared_ptr<ResourceRequest>> requests;
    };

    // Both counters only grow, so an equal sum means neither changed. With one UnloadAll and two
    // Unloads of the path the stamp is 3, and either kind of unload makes it 4.
    static std::uint64_t UnloadStamp(const std::string& path) {
        ResourceState& state = State();
        auto it = state.unloadCounts.find(path);
        return state.unloadAllCount + (it == state.unloadCounts.end() ? 0 : it->second);
    }

    // Runs on a worker thread: no logging, no shared state.
    static Outcome Work(const std::filesystem::path& root, const std::string& path,
                        const std::vector<LoaderEntry>& loaders) {
        Outcome outcome;
        try {
            outcome.file = Find(root, path, loaders);
            if (!outcome.file) return outcome;
            outcome.bytes = ReadFile(*outcome.file);
            // A loader that is not thread-safe leaves `bytes` filled and `finished` false, which
            // makes Finish run the decoder.
            if (outcome.file->loader.threadSafe) {
                outcome.asset =
                    outcome.file->loader.decode(outcome.file->fileName, std::move(outcome.bytes));
                // A moved-from string has an unspecified value, so it is emptied explicitly.
                outcome.bytes.clear();
                if (!outcome.asset)
                    outcome.error =
                        Str("resource '", outcome.file->fileName, "': decoded to nothing");
                outcome.finished = true;
            }
        } catch (const std::exception& error) {
            outcome.error = error.what();
            outcome.finished = true;
        }
        return outcome;
    }

    void Poll() {
        const std::int64_t frame = _world.time().frameCount;
        for (std::size_t i = 0; i < _jobs.size();) {
            Job& job = _jobs[i];
            // A request is never completed in the frame that started it: one made in frame 10 is
            // done in frame 11 at the earliest, cached or not. The zero wait only asks whether the
            // worker has ended, so the frame does not block.
            if (frame <= job.startFrame ||
                job.outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                ++i;
                continue;
            }
            // The job is taken out of the list before Finish runs decoders, so no reference into
            // _jobs is held meanwhile. `i` stays put because erasing moves the next job into this
            // slot.
            Job done = std::move(job);
            _jobs.erase(_jobs.begin() + static_cast<std::ptrdiff_t>(i));
            Finish(done);
        }
    }

    // Completes every request joined to the job. After an unload the requests still receive the
    // asset, but it stays out of the cache.
    void Finish(Job& job) {
        Outcome outcome = job.outcome.get();
        ResourceState& state = State();
        const bool stillWanted = job.unloadStamp == UnloadStamp(job.path);
        std::shared_ptr<Asset> asset = std::move(outcome.asset);
        if (!outcome.error.empty()) {
            LogError(outcome.error);
        } else if (!outcome.file && !asset) {
            LogWarning(MissingMessage(job.path));
        } else if (!outcome.finished) {
            asset = Decode(*outcome.file, std::move(outcome.bytes));
        }
        if (asset) {
            asset->SetPath(job.path);
            if (stillWanted) {
                // A synchronous load may have cached the same path meanwhile: keep one copy.
                auto [it, inserted] = state.cache.try_emplace(job.path, asset);
                // With a usable copy already cached, the requests get that one and the newly
                // decoded copy is dropped; a stale template is replaced by the new asset instead.
                if (!inserted && IsUsable(it->second)) asset = it->second;
                if (!inserted && !IsUsable(it->second)) it->second = asset;
            }
        }
        for (const auto& request : job.requests) {
            request->_asset = asset;
            // Set on failure too, with a null asset, so done means finished and not loaded.
            request->_done = true;
        }
    }

    World& _world;
    std::vector<Job> _jobs;
};

namespace {
// A function-local static is built on first call, so registering from another file's static
// initialiser works. std::less<> lets find and contains take a string_view without building a
// string.
std::map<std::string, SettingsAssetTypes::Factory, std::less<>>& SettingsFactories() {
    static std::map<std::string, SettingsAssetTypes::Factory, std::less<>> factories;
    return factories;
}
}  // namespace

void SettingsAssetTypes::Register(std::string_view name, Factory factory) {
    // emplace keeps an existing entry, so the first factory registered under a name stays.
    SettingsFactories().emplace(std::string(name), std::move(factory));
}

std::shared_ptr<SettingsAsset> SettingsAssetTypes::Create(std::string_view name) {
    auto& factories = SettingsFactories();
    auto it = factories.find(name);
    return it == factories.end() ? nullptr : it->second();
}

bool SettingsAssetTypes::Has(std::string_view name) {
    return SettingsFactories().contains(name);
}

void ResourceLoaders::Register(std::string_view extension, ResourceLoader loader) {
    if (extension.size() < 2 || extension.front() != '.' ||
        extension.find('/') != std::string_view::npos) {
        throw InvalidArgumentError(Str("ResourceLoaders::Register: extension '", extension,
                                       "' must be a dot and a name, like \".png\""));
    }
    if (!loader.decode) {
        throw InvalidArgumentError(Str("ResourceLoaders::Register: the loader for '", extension,
                                       "' has no decode function"));
    }
    auto& loaders = Loaders();
    for (LoaderEntry& entry : loaders) {
        if (entry.extension == extension) {
            // Replacing in place keeps the extension's position in the search order; a new
            // extension goes to the end and is tried last.
            entry.loader = std::move(loader);
            return;
        }
    }
    loaders.push_back({std::string(extension), std::move(loader)});
}

std::vector<std::string> ResourceLoaders::Extensions() {
    std::vector<std::string> out;
    for (const LoaderEntry& entry : Loaders()) out.push_back(entry.extension);
    return out;
}

void Resources::SetRoot(std::filesystem::path root) {
    State().root = std::move(root);
}

// Picks the asset folder in order: a non-empty environment variable, taken without checking that
// it exists; then folders near the running program, found through Linux's /proc/self/exe; then the
// source tree.
std::filesystem::path AssetFolder() {
    if (const char* env = std::getenv("MORVANE_ASSETS"); env && *env) return env;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // An installed or unpacked package (bin/ beside share/), or a folder that holds the
        // program and its assets together.
        for (const std::filesystem::path& folder :
             {program.parent_path() / ".." / kInstalledAssetFolder,
              program.parent_path() / "assets"}) {
            // A candidate counts only if it contains "Resources", so an unrelated "assets" folder
            // beside the program is passed over.
            if (std::filesystem::is_directory(folder / "Resources", error))
                return folder.lexically_normal();
        }
    }
    return std::filesystem::path(MORVANE_SOURCE_DIR) / "assets";
}

std::filesystem::path Resources::Root() {
    const ResourceState& state = State();
    if (!state.root.empty()) return state.root;
    return AssetFolder() / "Resources";
}

// The throwing load: KeyNotFoundError when no file matches, other exceptions when it cannot be
// read or decoded. The decoder runs on the calling thread whatever its threadSafe flag says.
std::shared_ptr<Asset> Resources::LoadChecked(std::string_view path) {
    const std::string key = NormaliseResourcePath(path, "Resources::Load");
    ResourceState& state = State();
    if (auto it = state.cache.find(key); it != state.cache.end()) {
        if (IsUsable(it->second)) return it->second;
        // The template's root is gone, so the entry is dropped and the file is decoded again.
        state.cache.erase(it);
    }
    const std::optional<FoundFile> file = Find(Root(), key, Loaders());
    if (!file) throw KeyNotFoundError(MissingMessage(key));
    std::shared_ptr<Asset> asset = file->loader.decode(file->fileName, ReadFile(*file));
    if (!asset)
        throw InvalidArgumentError(Str("resource '", file->fileName, "': decoded to nothing"));
    asset->SetPath(key);
    // Decoding a template may load others, but never this one (cycles are refused), so the slot
    // is still free.
    state.cache[key] = asset;
    return asset;
}

// Turns LoadChecked's failures into a log line and nullptr: a missing file is a warning, anything
// else an error. KeyNotFoundError has to be caught first, or the general handler would take it.
std::shared_ptr<Asset> Resources::Load(std::string_view path) {
    (void)NormaliseResourcePath(path, "Resources::Load");  // a bad path throws to the caller
    try {
        return LoadChecked(path);
    } catch (const KeyNotFoundError& missing) {
        LogWarning(missing.what());
    } catch (const std::exception& error) {
        LogError(error.what());
    }
    return nullptr;
}

SceneObject* Resources::LoadTemplate(std::string_view path) {
    const auto asset = Load(path);
    if (!asset) return nullptr;
    const auto* templ = dynamic_cast<const TemplateAsset*>(asset.get());
    if (!templ) {
        LogWarning(Str("Resources::LoadTemplate: '", path, "' is a ", asset->assetKind(),
                       ", not a template"));
        return nullptr;
    }
    return templ->root();
}

// Returns at once with a request that a later Poll fills. A malformed path throws here, while a
// missing or damaged file is logged and leaves the request done with a null asset.
std::shared_ptr<ResourceRequest> Resources::LoadAsync(std::string_view path) {
    const std::string key = NormaliseResourcePath(path, "Resources::LoadAsync");
    World& world = World::Current();
    auto request = std::make_shared<ResourceRequest>();
    request->_path = key;
    world.System<ResourceLoading>().Start(request, key);
    return request;
}

void Resources::Unload(std::string_view path) {
    const std::string key = NormaliseResourcePath(path, "Resources::Unload");
    ResourceState& state = State();
    state.cache.erase(key);
    // Counted even when nothing was cached, because a load of this path may be in flight and must
    // not put its result back.
    ++state.unloadCounts[key];
}

// Releases the asset's data for everyone who still holds it, unlike Unload, which only forgets the
// cache entry.
void Resources::UnloadAsset(const std::shared_ptr<Asset>& asset) {
    if (!asset) return;
    ResourceState& state = State();
    if (!asset->path().empty()) {
        // Another asset may have been cached under the same path since; only an entry that is this
        // very object is removed.
        if (auto it = state.cache.find(asset->path());
            it != state.cache.end() && it->second == asset) {
            state.cache.erase(it);
            ++state.unloadCounts[asset->path()];
        }
    }
    asset->ReleaseData();
}

namespace {
std::atomic<std::uint64_t> g_releasedClips{0};
}  // namespace

void AudioClipData::ReleaseData() {
    // Makes repeated calls harmless and counts each clip once.
    if (_released) return;
    _released = true;
    // Must be read before `_open` is cleared below, as that is what tells a streamed clip from a
    // whole one.
    _wasStreamed = static_cast<bool>(_open);
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<std::int16_t>().swap(_samples);
    _open = nullptr;
    ++g_releasedClips;
}

std::uint64_t AudioClipData::releasedCount() noexcept {
    return g_releasedClips;
}

void Resources::UnloadAll() {
    ResourceState& state = State();
    state.cache.clear();
    // One increment changes the stamp of every path, including those without an entry in
    // unloadCounts.
    ++state.unloadAllCount;
}

// Looks only at the cache, not the disk; a stale template counts as not loaded but its entry is
// left in place.
bool Resources::IsLoaded(std::string_view path) {
    const std::string key = NormaliseResourcePath(path, "Resources::IsLoaded");
    const ResourceState& state = State();
    auto it = state.cache.find(key);
    return it != state.cache.end() && IsUsable(it->second);
}

// Searches as a load would, without reading or caching; returns the path with its extension, or an
// empty string when no file matches.
std::string Resources::FindFile(std::string_view path) {
    const std::string key = NormaliseResourcePath(path, "Resources::FindFile");
    const std::optional<FoundFile> file = Find(Root(), key, Loaders());
    return file ? file->fileName : std::string();
}

}  // namespace engine
