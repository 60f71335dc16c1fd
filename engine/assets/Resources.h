#pragma once
// Resources by path, relative to assets/Resources, without file extension
// ("Prototype/player_names"). Absolute paths and paths that climb out with ".." are refused with
// InvalidArgumentError, and so are files that a symbolic link leads out of the resource folder. A
// missing resource loads as nullptr (logged as a warning); one that does
// not decode loads as nullptr with an error line naming the file and what was wrong.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Commands.h"
#include "engine/core/SceneObject.h"

namespace engine {

// Text file (".txt", ".json", ".csv", ...).
class TextAsset final : public Asset {
public:
    explicit TextAsset(std::string text) : _text(std::move(text)) {}
    [[nodiscard]] const std::string& text() const noexcept { return _text; }
    [[nodiscard]] const char* assetKind() const noexcept override { return "TextAsset"; }

private:
    std::string _text;
};

// Decoded image (".png", ".jpg"), RGBA8, rows top first.
class ImageAsset final : public Asset {
public:
    ImageAsset(int width, int height, std::vector<std::uint8_t> pixels)
        : _width(width), _height(height), _pixels(std::move(pixels)) {}
    [[nodiscard]] int width() const noexcept { return _width; }
    [[nodiscard]] int height() const noexcept { return _height; }
    [[nodiscard]] const std::vector<std::uint8_t>& pixels() const noexcept { return _pixels; }
    [[nodiscard]] const char* assetKind() const noexcept override { return "ImageAsset"; }

private:
    int _width, _height;
    std::vector<std::uint8_t> _pixels;
};

// Where a streamed clip's samples come from while it plays: a decoder over the file's bytes
// (or over samples held in memory). One per playing source; main thread.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Interleaved samples into `out` (a whole number of frames); returns the frames written,
    // fewer than asked only at the end of the clip.
    virtual std::size_t Read(std::span<std::int16_t> out) = 0;
    // The next Read starts `frame` frames into the clip (clamped to its end).
    virtual void Seek(std::size_t frame) = 0;
};

// Decoded audio (".wav", ".ogg"), interleaved 16-bit samples. Long clips (music) are streamed:
// they keep what a decoder needs instead of their samples, and each source that plays one
// opens its own stream, so a long track starts without handing it to the mixer whole.
// Unloading a clip (ReleaseData, via Resources::UnloadAsset) frees its samples or stream data,
// here and in the mixer; the length stays readable.
class AudioClipData final : public Asset {
public:
    using StreamOpener = std::function<std::unique_ptr<AudioStream>()>;
    // Clips longer than this many seconds are decoded while they play.
    static constexpr float kStreamAboveSeconds = 20.f;

    AudioClipData(int channels, int sampleRate, std::vector<std::int16_t> samples)
        : _channels(channels),
          _sampleRate(sampleRate),
          _samples(std::move(samples)),
          _frames(_channels ? _samples.size() / static_cast<std::size_t>(_channels) : 0) {}
    // A streamed clip of `frames` frames; `open` makes a stream positioned at its start.
    AudioClipData(int channels, int sampleRate, std::size_t frames, StreamOpener open)
        : _channels(channels), _sampleRate(sampleRate), _frames(frames), _open(std::move(open)) {}

    [[nodiscard]] int channels() const noexcept { return _channels; }
    [[nodiscard]] int sampleRate() const noexcept { return _sampleRate; }
    // The samples of a clip held whole; empty for a streamed one.
    [[nodiscard]] const std::vector<std::int16_t>& samples() const noexcept { return _samples; }
    [[nodiscard]] std::size_t frames() const noexcept { return _frames; }
    [[nodiscard]] float lengthSeconds() const noexcept {
        return _sampleRate ? static_cast<float>(_frames) / static_cast<float>(_sampleRate) : 0.f;
    }
    [[nodiscard]] bool streamed() const noexcept {
        return static_cast<bool>(_open) || (_released && _wasStreamed);
    }
    // A new stream at the clip's start; nullptr for a clip held whole or one unloaded.
    [[nodiscard]] std::unique_ptr<AudioStream> OpenStream() const {
        return _open ? _open() : nullptr;
    }
    // False once the samples were freed: such a clip no longer plays.
    [[nodiscard]] bool loaded() const noexcept { return !_released; }
    void ReleaseData() override;
    // Counts clips released in this process, so the mixer knows when to drop its copies.
    [[nodiscard]] static std::uint64_t releasedCount() noexcept;
    [[nodiscard]] const char* assetKind() const noexcept override { return "AudioClipData"; }

private:
    int _channels, _sampleRate;
    std::vector<std::int16_t> _samples;
    std::size_t _frames;
    StreamOpener _open;
    bool _released = false;
    bool _wasStreamed = false;
};

// A template loaded from a JSON document: its root object lives in the template store.
class TemplateAsset final : public Asset {
public:
    explicit TemplateAsset(SceneObject& root) : _root(&root) {}
    [[nodiscard]] SceneObject* root() const noexcept { return _root.get(); }
    [[nodiscard]] const char* assetKind() const noexcept override { return "TemplateAsset"; }

private:
    Handle<SceneObject> _root;
};

// A settings asset: a data object with saved fields, loaded from JSON
// {"type": "Name", "fields": {...}}. Types register with SettingsAssetTypes.
class SettingsAsset : public Asset {
public:
    [[nodiscard]] virtual const char* typeName() const noexcept = 0;
    virtual void VisitFields(FieldVisitor& visitor) = 0;
    // Lists the commands designers can run on the asset (engine/core/Commands.h).
    virtual void ListCommands(CommandList& commands) { (void)commands; }
    [[nodiscard]] const char* assetKind() const noexcept override { return "SettingsAsset"; }
};

// Declares a settings asset type's name (used by the "type" member of its documents). Put it in
// the public part of every concrete settings asset class.
#define ENGINE_SETTINGS_ASSET(ClassName)                 \
    static constexpr const char* kTypeName = #ClassName; \
    const char* typeName() const noexcept override {     \
        return kTypeName;                                \
    }

// Settings asset types by name. Each module registers its types once at start-up; registering a
// name twice keeps the first.
class SettingsAssetTypes {
public:
    using Factory = std::function<std::shared_ptr<SettingsAsset>()>;

    template <class T>
    static void Register() {
        Register(T::kTypeName, [] { return std::make_shared<T>(); });
    }
    static void Register(std::string_view name, Factory factory);
    // A new asset with default fields, or nullptr for an unknown name.
    [[nodiscard]] static std::shared_ptr<SettingsAsset> Create(std::string_view name);
    [[nodiscard]] static bool Has(std::string_view name);
};

// Turns a file's bytes into an asset. `fileName` is the resource path with the file's extension
// ("Sprites/hand.png"), for messages.
struct ResourceLoader {
    // Returns the asset, or throws (any std::exception) with one line naming `fileName` and what
    // is wrong. Must not touch the world when `threadSafe`.
    std::function<std::shared_ptr<Asset>(const std::string& fileName, std::string bytes)> decode;
    // Whether `decode` may run on a worker thread during asynchronous loads; loaders that build
    // scene objects (templates) run on the main thread.
    bool threadSafe = true;
};

// The loaders by file extension. A path is looked up by trying the extensions in the order they
// were registered; the built-in ones (".json", ".txt", ".csv", ".png", ".jpg", ".jpeg", ".wav",
// ".ogg") come first.
class ResourceLoaders {
public:
    // `extension` includes the dot (".fnt"). Registering an extension again replaces its loader
    // and keeps its place in the search order.
    static void Register(std::string_view extension, ResourceLoader loader);
    [[nodiscard]] static std::vector<std::string> Extensions();
};

// Asynchronous load: done on a later frame; decoding may run on a worker thread, completion is
// observed on the main thread (in the world's frame).
class ResourceRequest {
public:
    [[nodiscard]] bool isDone() const noexcept { return _done; }
    [[nodiscard]] const std::shared_ptr<Asset>& asset() const noexcept { return _asset; }
    [[nodiscard]] const std::string& path() const noexcept { return _path; }

private:
    friend class Resources;
    friend class ResourceLoading;
    std::string _path;
    bool _done = false;
    std::shared_ptr<Asset> _asset;
};

// The canonical form of a resource path ("." segments and doubled slashes removed).
// InvalidArgumentError naming `where` and the path when it is empty, absolute or climbs out with
// "..".
[[nodiscard]] std::string NormaliseResourcePath(std::string_view path, const char* where);

// Where an installed game keeps its assets, relative to the folder above its program's.
inline constexpr const char* kInstalledAssetFolder = "share/morvane-puzzle/assets";

// The game's assets folder (holding Resources/ and Scenes/): $MORVANE_ASSETS when set; else the
// one that goes with the running program, kInstalledAssetFolder from the folder above it or
// "assets" beside it, when that holds a Resources folder; else the source tree's.
[[nodiscard]] std::filesystem::path AssetFolder();

// `folder` / `relative` with every symbolic link resolved. InvalidArgumentError naming `what`
// when that leads out of `folder` (a link to a file elsewhere), or cannot be resolved. Asset files
// are read only through it, so an asset folder cannot hand out files from anywhere else.
[[nodiscard]] std::filesystem::path ResolveInsideFolder(const std::filesystem::path& folder,
                                                        const std::filesystem::path& relative,
                                                        const char* what);

class Resources {
public:
    // Where resources are read from (default: AssetFolder()/Resources). An empty path restores
    // the default. Does not unload anything.
    static void SetRoot(std::filesystem::path root);
    [[nodiscard]] static std::filesystem::path Root();

    // Loads (or returns the already loaded) resource; nullptr when missing or undecodable, with
    // a warning naming the path. Templates are TemplateAsset; JSON documents with a "type" member
    // at the top are settings assets; other files by extension.
    [[nodiscard]] static std::shared_ptr<Asset> Load(std::string_view path);
    template <class T>
    [[nodiscard]] static std::shared_ptr<T> Load(std::string_view path) {
        return std::dynamic_pointer_cast<T>(Load(path));
    }
    // Like Load, but what Load would log is thrown instead: KeyNotFoundError for a missing
    // resource, the decoder's one-line error for one that does not decode. Data files use it to
    // report a failing nested resource within their own single error line.
    [[nodiscard]] static std::shared_ptr<Asset> LoadChecked(std::string_view path);
    // The root object of the template at `path` in the current world's template store, or
    // nullptr.
    [[nodiscard]] static SceneObject* LoadTemplate(std::string_view path);
    // Starts a load that the current world completes in a frame step after this frame (Input
    // phase): the file is read and decoded on a worker thread, the request is marked done on the
    // main thread. A cached resource also completes on the next frame. InvalidOperationError
    // without a current world; a bad path throws as Load does.
    [[nodiscard]] static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path);
    // Forgets the loaded resource (users holding it keep their copy; a template's root stays in
    // the template store). A load of that path still in flight completes without caching.
    static void Unload(std::string_view path);
    static void UnloadAll();
    // Unloads a loaded asset from memory: forgets it when it is the one cached under its path,
    // and frees its data (a clip's samples, with the mixer's copy). Users that still hold it
    // keep an empty asset. Nothing happens for nullptr.
    static void UnloadAsset(const std::shared_ptr<Asset>& asset);
    // Whether `path` is loaded and cached.
    [[nodiscard]] static bool IsLoaded(std::string_view path);
    // The resource path with the file's extension that `path` resolves to ("Levels/Level01.json"),
    // or "" when no file matches.
    [[nodiscard]] static std::string FindFile(std::string_view path);
};

}  // namespace engine
