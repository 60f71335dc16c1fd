#pragma once
// Resources by path, relative to assets/Resources, without file extension
// ("Prototype/player_names"). Absolute paths and paths that climb out with ".." are refused with
// InvalidArgumentError. A missing resource loads as nullptr (logged as a warning).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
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

// Decoded audio (".wav", ".ogg"), interleaved 16-bit samples.
class AudioClipData final : public Asset {
public:
    AudioClipData(int channels, int sampleRate, std::vector<std::int16_t> samples)
        : _channels(channels), _sampleRate(sampleRate), _samples(std::move(samples)) {}
    [[nodiscard]] int channels() const noexcept { return _channels; }
    [[nodiscard]] int sampleRate() const noexcept { return _sampleRate; }
    [[nodiscard]] const std::vector<std::int16_t>& samples() const noexcept { return _samples; }
    [[nodiscard]] float lengthSeconds() const noexcept {
        return _channels && _sampleRate
                   ? static_cast<float>(_samples.size()) / static_cast<float>(_channels * _sampleRate)
                   : 0.f;
    }
    [[nodiscard]] const char* assetKind() const noexcept override { return "AudioClipData"; }

private:
    int _channels, _sampleRate;
    std::vector<std::int16_t> _samples;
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
    [[nodiscard]] const char* assetKind() const noexcept override { return "SettingsAsset"; }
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
    std::string _path;
    bool _done = false;
    std::shared_ptr<Asset> _asset;
};

class Resources {
public:
    // Where resources are read from (default: <source dir>/assets/Resources, or
    // $MORVANE_ASSETS/Resources).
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
    // The root object of the template at `path` in the template store, or nullptr.
    [[nodiscard]] static SceneObject* LoadTemplate(std::string_view path);
    [[nodiscard]] static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path);
    // Forgets the loaded resource (users holding it keep their copy).
    static void Unload(std::string_view path);
    static void UnloadAll();
};

}  // namespace engine
