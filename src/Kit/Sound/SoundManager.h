#pragma once
// The publisher kit's sound component: background music (BGM) on two alternating channels that
// fade out, fade in and overlap, and sound effects (SE) on a fixed set of channels, all levels in
// decibels (0 dB is full amplitude; `silenceDb`, -80 dB by default, counts as silent). Sounds are
// asked for by name and loaded asynchronously from resources under `assetRootPath` by a clip
// cache that counts references and trims itself to `clipCacheSize`.
//
// One per scene, reachable through Instance(). Updated every frame with the unscaled frame time
// (or by its owner through ManualUpdate when `autoUpdate` is off). Main thread only.
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Fwd.h"
#include "engine/audio/Fwd.h"
#include "engine/core/Component.h"
#include "engine/core/Fwd.h"
#include "engine/core/Object.h"
#include "engine/core/WallClock.h"

namespace Harlune {

class SoundManager final : public engine::Component {
public:
    ENGINE_COMPONENT(SoundManager)

    // PlaySe's result when nothing was played; harmless to pass back to the channel operations.
    static constexpr std::int32_t kNoChannel = -2147483647;

    // The manager of the running scene (the one created last), or nullptr.
    [[nodiscard]] static SoundManager* Instance() noexcept;

    // 20 log10(value) for value > 0, else the lowest finite float.
    [[nodiscard]] static float ToDecibel(float value);
    // 10^(decibel / 20).
    [[nodiscard]] static float FromDecibel(float decibel);

    // While muted, new BGM and SE requests are refused; what plays goes on.
    [[nodiscard]] bool Muted() const noexcept { return muted; }
    void SetMuted(bool value) noexcept { muted = value; }
    // Group levels in dB; playing channels follow at the next update.
    [[nodiscard]] float MasterVolume() const noexcept { return masterVolume; }
    void SetMasterVolume(float value) noexcept { masterVolume = value; }
    [[nodiscard]] float SeVolume() const noexcept { return seVolume; }
    void SetSeVolume(float value) noexcept { seVolume = value; }
    [[nodiscard]] float BgmVolume() const noexcept { return bgmVolume; }
    void SetBgmVolume(float value) noexcept { bgmVolume = value; }

    // Either BGM channel plays (a track fading out counts).
    [[nodiscard]] bool BgmPlaying() const;
    // The current BGM channel plays and loops.
    [[nodiscard]] bool BgmLooping() const;
    // The clip name of the current BGM channel, "" when it holds none.
    [[nodiscard]] std::string BgmName() const;
    [[nodiscard]] bool IsClipLoading(std::string_view name) const;
    // True at the first name that is loading; false for none.
    [[nodiscard]] bool IsAnyClipLoading(std::span<const std::string> names) const;

    // Switches the music: the current track fades out over `fadeOutDuration`, the new one starts
    // `overlapDuration` seconds before that fade ends (0: one after the other; equal to the fade:
    // a cross-fade; negative: a gap) and fades in from silence over `fadeInDuration` (0: at once).
    // An empty name only fades the current track out. Refused while muted, when the total level
    // is at or below silence, and (with ignoreSame) for the track already current.
    void PlayBgm(std::string_view name, float volume = 0, bool loop = true,
                 float fadeOutDuration = 0.5f, float fadeInDuration = 0, float overlapDuration = 0,
                 bool ignoreSame = true);
    // Queues a track that starts once the current one has ended (by itself, faded out or
    // stopped); the same refusals as PlayBgm.
    void ReserveBgm(std::string_view name, float volume = 0, bool loop = true,
                    float fadeInDuration = 0, bool ignoreSame = true);
    // Fades the current music out (also while muted).
    void StopBgm(float fadeDuration = 0.5f);

    // Plays an effect on a free SE channel, else on the one holding the same clip (stopSame),
    // else on the one whose sound should end first; returns its index, or kNoChannel when muted,
    // too quiet to hear, or every channel loops. `delay` seconds pass before it starts.
    std::int32_t PlaySe(std::string_view name, float volume = 0, bool loop = false,
                        bool stopSame = true, float pitch = 1, float delay = 0,
                        bool useNativeAudio = false);
    // The three below ignore an index outside [0, seChannelCount).
    void SetSePitch(std::int32_t channelIndex, float pitch);
    void SetSeVolume(std::int32_t channelIndex, float volume);
    void StopSe(std::int32_t channelIndex, float fadeDuration = 0);
    // Fades out every SE channel holding a clip of that name.
    void StopSe(std::string_view name, float fadeDuration = 0);
    void StopAllLoopSe();
    void StopAllSe();
    // Music out over 0.5 s (at once when `immediately`), every effect stopped at once.
    void StopAll(bool immediately = false);

    // Advances loads, fades and starts by `deltaTime` seconds.
    void ManualUpdate(float deltaTime);
    // Starts loading clips without holding them (they may be trimmed when unused).
    void Preload(std::span<const std::string> names, bool useNativeAudio);
    void Preload(std::string_view name, bool useNativeAudio);
    // Unloads every cached clip that no channel holds and that has finished loading.
    void UnloadUnused();
    // Releases every channel and the cache; calling it again does nothing. Afterwards requests
    // are refused and updates do nothing.
    void Dispose();

    void VisitFields(engine::FieldVisitor& visitor) override;
    void OnCreated() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // Designer settings (saved fields), with their defaults.
    std::int32_t seChannelCount = 4;
    float masterVolume = 0;
    float bgmVolume = 0;
    float seVolume = 0;
    bool muted = false;
    std::string assetRootPath;
    float silenceDb = -80;
    std::int32_t clipCacheSize = 32;
    bool autoUpdate = true;

private:
    // One audio asset, loaded or being loaded, shared by the channels that hold it.
    class Clip {
    public:
        using ListNodeType = std::list<std::shared_ptr<Clip>>::iterator;

        Clip(std::shared_ptr<engine::ResourceRequest> loadRequest, std::string name,
             bool useNativeAudio);
        Clip(const Clip&) = delete;
        Clip& operator=(const Clip&) = delete;

        void Refer() noexcept { ++referenceCount; }
        void Release() noexcept { --referenceCount; }
        // Finishes the load once its request is done: the clip, or a logged error.
        void ManualUpdate(float deltaTime);
        // Unloads the asset from memory (the reference stays, pointing at the emptied asset).
        void Dispose();

        [[nodiscard]] const std::string& Name() const noexcept { return _name; }
        // The error of a failed load, "" otherwise.
        [[nodiscard]] const std::string& Exception() const noexcept { return _exception; }
        [[nodiscard]] bool failed() const noexcept { return !_exception.empty(); }
        [[nodiscard]] const std::shared_ptr<engine::AudioClipData>& AudioClip() const noexcept {
            return _audioClip;
        }
        [[nodiscard]] float Length() const;
        [[nodiscard]] bool Loading() const noexcept { return !_audioClip && _exception.empty(); }
        [[nodiscard]] bool Referenced() const noexcept { return referenceCount > 0; }
        [[nodiscard]] std::int32_t ReferenceCount() const noexcept { return referenceCount; }

        ListNodeType ListNode{};

    private:
        std::int32_t referenceCount = 0;
        std::shared_ptr<engine::ResourceRequest> loadRequest;
        bool useNativeAudio;
        std::string _name;
        std::string _exception;
        std::shared_ptr<engine::AudioClipData> _audioClip;
    };

    // The clip cache: clips by name, most recently requested first, trimmed past its size.
    class ClipManager {
    public:
        ClipManager(std::string rootPath, std::int32_t cacheSize);
        ClipManager(const ClipManager&) = delete;
        ClipManager& operator=(const ClipManager&) = delete;

        // The cached clip (moved to the front), or a new load; takes no reference.
        std::shared_ptr<Clip> Load(std::string_view name, bool useNativeAudio);
        [[nodiscard]] bool IsLoading(std::string_view name) const;
        [[nodiscard]] float GetClipLength(std::string_view name) const;
        // Takes one reference, then unloads the clip when none is left and it has loaded.
        void TryUnload(std::string_view name);
        void UnloadUnused();
        // Finishes loads, then trims from the least recently requested end.
        void ManualUpdate(float deltaTime);
        void Dispose();
        [[nodiscard]] std::int32_t Count() const noexcept;

    private:
        void Unload(const std::shared_ptr<Clip>& clip);
        [[nodiscard]] const Clip* Find(std::string_view name) const;

        struct NameHash {
            using is_transparent = void;
            std::size_t operator()(std::string_view name) const noexcept {
                return std::hash<std::string_view>{}(name);
            }
        };
        std::unordered_map<std::string, std::shared_ptr<Clip>, NameHash, std::equal_to<>> clips;
        std::list<std::shared_ptr<Clip>> rankedClips;
        std::int32_t cacheSize;
        std::string rootPath;
        bool disposed = false;
    };

    // One audio source and the state of the one sound it plays.
    class Channel {
    public:
        explicit Channel(engine::AudioSource& source);
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;

        void RequestPlay(const std::shared_ptr<Clip>& clip, float baseVolume, float volumeModifier,
                         bool loop, float pitch, float delay, float fadeDuration,
                         bool startWithPaused, float silenceDb, bool useNativeAudio);
        void ManualUpdate(float deltaTime, float volumeModifier, float silenceDb);
        void StopImmediately();
        void Stop(float fadeDuration, float silenceDb) noexcept {
            fadeSpeed = (silenceDb - BaseVolume) / fadeDuration;
        }
        void EndPause() noexcept { paused = false; }
        void SetVolume(float volume) noexcept { fadedVolume = volume; }
        void SetPitch(float pitch);
        void Dispose();

        [[nodiscard]] bool Playing() const noexcept { return _playing; }
        [[nodiscard]] const std::shared_ptr<Clip>& HeldClip() const noexcept { return _clip; }
        [[nodiscard]] float Volume() const noexcept { return _volume; }
        [[nodiscard]] engine::WallClock::TimePoint EstimatedEndTime() const noexcept {
            return _estimatedEndTime;
        }
        [[nodiscard]] bool Busy() const noexcept { return playRequested || _playing; }
        // The held clip's name, or nullptr when idle.
        [[nodiscard]] const std::string* ClipName() const noexcept {
            return _clip ? &_clip->Name() : nullptr;
        }
        [[nodiscard]] bool Looping() const;

        float BaseVolume = 0;
        float fadeSpeed = 0;
        bool paused = false;

    private:
        void TryStart(float deltaTime);
        void ApplyVolume(float volumeModifier);

        bool _playing = false;
        std::shared_ptr<Clip> _clip;
        float _volume = 0;
        engine::WallClock::TimePoint _estimatedEndTime{};
        engine::Handle<engine::AudioSource> source;
        bool playRequested = false;
        bool actuallyStarted = false;
        float delay = 0;
        float fadedVolume = 0;
    };

    static constexpr float OverlapDurationUntilEnd = -std::numeric_limits<float>::infinity();

    [[nodiscard]] std::unique_ptr<Channel> CreateChannel(std::string channelName);
    // Not muted, and the total BGM level of a request at `volume` is above silence.
    [[nodiscard]] bool BgmAudible(float volume) const noexcept;
    // PlayBgm past its refusals.
    void SwitchBgm(std::string_view name, float volume, bool loop, float fadeOutDuration,
                   float fadeInDuration, float overlapDuration, bool ignoreSame);
    [[nodiscard]] Channel& CurrentBgmChannel() const {
        return *bgmChannels[static_cast<std::size_t>(1 - nextBgmChannelIndex)];
    }
    [[nodiscard]] bool disposed() const noexcept { return !clipManager; }
    [[nodiscard]] bool ValidSeChannel(std::int32_t channelIndex) const noexcept;

    std::vector<std::unique_ptr<Channel>> seChannels;
    std::vector<std::unique_ptr<Channel>> bgmChannels;
    std::int32_t nextBgmChannelIndex = 0;
    std::unique_ptr<ClipManager> clipManager;
    bool bgmReserved = false;
};

}  // namespace Harlune
