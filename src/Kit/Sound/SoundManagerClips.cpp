// The sound manager's clip cache: asynchronous loads by name, reference counts, and trimming of
// the least recently requested unused clips.
#include <algorithm>
#include <stdexcept>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "src/Kit/Sound/SoundManager.h"

namespace Harlune {

SoundManager::Clip::Clip(std::shared_ptr<engine::ResourceRequest> request, std::string name,
                         bool native)
    : loadRequest(std::move(request)), useNativeAudio(native), _name(std::move(name)) {}

// Without a loaded clip, as while loading or after a failed load, the length is 0.
float SoundManager::Clip::Length() const {
    return _audioClip ? _audioClip->lengthSeconds() : 0.f;
}

// Polls the request until it finishes, then settles the clip once: either _audioClip is set or an
// error is kept in _exception and logged. Nothing is thrown, so one bad asset does not stop the
// updates of the other clips.
void SoundManager::Clip::ManualUpdate(float) {
    if (!Loading()) return;
    if (!loadRequest || !loadRequest->isDone()) return;
    const std::shared_ptr<engine::Asset>& asset = loadRequest->asset();
    std::string message;
    if (!asset) {
        message = "can't load asset name=" + _name;
    } else if (auto clip = std::dynamic_pointer_cast<engine::AudioClipData>(asset)) {
        _audioClip = std::move(clip);
        return;
    } else {
        message = std::string("the asset is not AudioClip type=") + asset->assetKind();
    }
    _exception = message;
    engine::LogException(std::runtime_error(message));
}

void SoundManager::Clip::Dispose() {
    // The asset is taken from the request rather than from _audioClip, so one of the wrong type is
    // unloaded too.
    if (loadRequest && loadRequest->isDone() && loadRequest->asset()) {
        engine::Resources::UnloadAsset(loadRequest->asset());
    }
    loadRequest.reset();
}

// Root "Sounds" becomes "Sounds/", so "click" loads from "Sounds/click"; an empty root stays empty
// and adds no leading slash.
SoundManager::ClipManager::ClipManager(std::string root, std::int32_t size)
    : cacheSize(size), rootPath(root.empty() ? std::move(root) : std::move(root) + "/") {}

std::shared_ptr<SoundManager::Clip> SoundManager::ClipManager::Load(std::string_view name,
                                                                    bool useNativeAudio) {
    if (auto found = clips.find(name); found != clips.end()) {
        const std::shared_ptr<Clip>& clip = found->second;
        // Moves the clip to the front as the most recently requested. splice keeps iterators
        // valid, so ListNode needs no update.
        rankedClips.splice(rankedClips.begin(), rankedClips, clip->ListNode);
        return clip;
    }
    std::string path = rootPath;
    path += name;
    auto clip = std::make_shared<Clip>(engine::Resources::LoadAsync(path), std::string(name),
                                       useNativeAudio);
    clips.emplace(std::string(name), clip);
    rankedClips.push_front(clip);
    clip->ListNode = rankedClips.begin();
    return clip;
}

// Leaves the ranking alone: asking about a clip does not protect it from trimming, only Load does.
const SoundManager::Clip* SoundManager::ClipManager::Find(std::string_view name) const {
    auto found = clips.find(name);
    return found == clips.end() ? nullptr : found->second.get();
}

bool SoundManager::ClipManager::IsLoading(std::string_view name) const {
    const Clip* clip = Find(name);
    return clip && clip->Loading();
}

float SoundManager::ClipManager::GetClipLength(std::string_view name) const {
    const Clip* clip = Find(name);
    return clip ? clip->Length() : 0.f;
}

void SoundManager::ClipManager::TryUnload(std::string_view name) {
    auto found = clips.find(name);
    if (found == clips.end()) return;
    // A copy, not a reference: Unload erases the map entry that found points to.
    const std::shared_ptr<Clip> clip = found->second;
    clip->Release();
    if (!clip->Referenced() && !clip->Loading()) Unload(clip);
}

void SoundManager::ClipManager::UnloadUnused() {
    for (auto node = rankedClips.begin(); node != rankedClips.end();) {
        // Steps on before Unload erases the current node, which would invalidate the iterator.
        const std::shared_ptr<Clip> clip = *node++;
        if (!clip->Referenced() && !clip->Loading()) Unload(clip);
    }
}

void SoundManager::ClipManager::ManualUpdate(float deltaTime) {
    for (const std::shared_ptr<Clip>& clip : rankedClips) clip->ManualUpdate(deltaTime);
    // From the least recently requested end; clips in use or still loading are passed over.
    auto node = rankedClips.end();
    // With cacheSize 2 and A, B, C, D from front to back, D in use: D is passed over, C and B are
    // unloaded, A and D remain. If too few clips can go, the cache stays above its size. A
    // negative size counts as 0.
    while (node != rankedClips.begin() &&
           rankedClips.size() > static_cast<std::size_t>(std::max(cacheSize, 0))) {
        --node;
        const std::shared_ptr<Clip> clip = *node;
        if (!clip->Referenced() && !clip->Loading()) {
            node = std::next(node);  // the next node towards the front is still node - 1
            Unload(clip);
        }
    }
}

// Disposes every clip, even those still referenced or loading.
void SoundManager::ClipManager::Dispose() {
    for (const std::shared_ptr<Clip>& clip : rankedClips) clip->Dispose();
    clips.clear();
    rankedClips.clear();
    disposed = true;
}

std::int32_t SoundManager::ClipManager::Count() const noexcept {
    return disposed ? 0 : static_cast<std::int32_t>(clips.size());
}

// The caller must hold its own shared_ptr: the two erasures drop the cache's references, and the
// clip is still used afterwards.
void SoundManager::ClipManager::Unload(const std::shared_ptr<Clip>& clip) {
    clips.erase(clip->Name());
    rankedClips.erase(clip->ListNode);
    clip->Dispose();
}

}  // namespace Harlune
