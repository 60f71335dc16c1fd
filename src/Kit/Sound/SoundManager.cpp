/*
 * Routes named music and effect requests to audio channels and drives those channels on every
 * update. A request passes the mute and level checks, picks a channel, gets its clip from the
 * cache and hands both to RequestPlay. ManualUpdate then advances the cache, the channels and last
 * a reserved track. The two music channels take turns: nextBgmChannelIndex names the one the next
 * request takes, and the other is current. A live clipManager means the component is usable:
 * OnCreated makes it and Dispose drops it.
 */
#include "src/Kit/Sound/SoundManager.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace Harlune {
namespace {
SoundManager* g_instance = nullptr;
}  // namespace

SoundManager* SoundManager::Instance() noexcept {
    return g_instance;
}

// Amplitude 1 gives 0 dB, 0.1 gives -20 dB. Zero and below have no usable logarithm, hence the
// fixed floor.
float SoundManager::ToDecibel(float value) {
    return value > 0 ? 20.f * std::log10(value) : -3.4028235e38f;
}

float SoundManager::FromDecibel(float decibel) {
    return std::pow(10.f, decibel / 20.f);
}

void SoundManager::VisitFields(engine::FieldVisitor& v) {
    v("seChannelCount", seChannelCount);
    v("masterVolume", masterVolume);
    v("bgmVolume", bgmVolume);
    v("seVolume", seVolume);
    v("muted", muted);
    v("assetRootPath", assetRootPath);
    v("silenceDb", silenceDb);
    v("clipCacheSize", clipCacheSize);
    v("autoUpdate", autoUpdate);
}

// Channels are built and the cache gets its path and size here, so changing those settings later
// adds no channel and does not reach the cache.
void SoundManager::OnCreated() {
    bgmChannels.push_back(CreateChannel("BgmChannel0"));
    bgmChannels.push_back(CreateChannel("BgmChannel1"));
    for (std::int32_t i = 0; i < seChannelCount; ++i)
        seChannels.push_back(CreateChannel("SeChannel" + std::to_string(i)));
    clipManager = std::make_unique<ClipManager>(assetRootPath, clipCacheSize);
    g_instance = this;
}

std::unique_ptr<SoundManager::Channel> SoundManager::CreateChannel(std::string channelName) {
    engine::SceneObject& object = world().CreateObject(std::move(channelName), &transform());
    return std::make_unique<Channel>(object.AddComponent<engine::AudioSource>());
}

void SoundManager::OnFrame() {
    // Unscaled time keeps fades and delays moving while the game's time scale is zero.
    if (autoUpdate) ManualUpdate(world().time().unscaledDeltaTime);
}

void SoundManager::OnDestroyed() {
    Dispose();
    g_instance = nullptr;
}

// Channels go before the cache their clips came from. Resetting clipManager is what makes
// disposed() true.
void SoundManager::Dispose() {
    for (auto& channel : bgmChannels) channel->Dispose();
    bgmChannels.clear();
    for (auto& channel : seChannels) channel->Dispose();
    seChannels.clear();
    if (clipManager) {
        clipManager->Dispose();
        clipManager.reset();
    }
}

bool SoundManager::BgmPlaying() const {
    // Dispose empties bgmChannels, so this check has to come before the indexing.
    if (disposed()) return false;
    return bgmChannels[0]->Playing() || bgmChannels[1]->Playing();
}

bool SoundManager::BgmLooping() const {
    if (disposed()) return false;
    // Looks only at the channel last switched to; a track still fading out on the other one does
    // not count.
    const Channel& current = CurrentBgmChannel();
    return current.Playing() && current.Looping();
}

std::string SoundManager::BgmName() const {
    if (disposed()) return {};
    const std::string* name = CurrentBgmChannel().ClipName();
    return name ? *name : std::string();
}

bool SoundManager::IsClipLoading(std::string_view name) const {
    return !disposed() && clipManager->IsLoading(name);
}

bool SoundManager::IsAnyClipLoading(std::span<const std::string> names) const {
    for (const std::string& name : names) {
        if (IsClipLoading(name)) return true;
    }
    return false;
}

void SoundManager::ManualUpdate(float deltaTime) {
    if (disposed()) return;
    // Loads advance first, so a clip that becomes ready now is visible to the channels in the same
    // pass.
    clipManager->ManualUpdate(deltaTime);
    for (auto& channel : seChannels)
        channel->ManualUpdate(deltaTime, masterVolume + seVolume, silenceDb);
    for (auto& channel : bgmChannels)
        channel->ManualUpdate(deltaTime, masterVolume + bgmVolume, silenceDb);
    // Example: a track plays on channel 0 and a reserved one was put, paused, on channel 1, which
    // set the next index back to 0. Once channel 0 is no longer busy, channel 1 is released. The
    // channels were updated just above, so an end is noticed in the same pass.
    if (bgmReserved) {
        // The channel the reserved track waits for is the one the next request would use.
        const Channel& old = *bgmChannels[static_cast<std::size_t>(nextBgmChannelIndex)];
        if (!old.Busy()) {
            bgmChannels[static_cast<std::size_t>(1 - nextBgmChannelIndex)]->EndPause();
            bgmReserved = false;
        }
    }
}

// Decibel levels add up: master -20, BGM -30 and a request at -30 total -80, which is not above
// the default silenceDb, so the request is refused.
bool SoundManager::BgmAudible(float volume) const noexcept {
    return !muted && masterVolume + bgmVolume + volume > silenceDb;
}

// A refused request changes nothing: the current track plays on.
void SoundManager::PlayBgm(std::string_view name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
    if (!disposed() && BgmAudible(volume))
        SwitchBgm(name, volume, loop, fadeOutDuration, fadeInDuration, overlapDuration, ignoreSame);
}

void SoundManager::SwitchBgm(std::string_view name, float volume, bool loop, float fadeOutDuration,
                             float fadeInDuration, float overlapDuration, bool ignoreSame) {
    // Only the name is compared, so a repeat with another volume or loop flag is dropped too.
    if (ignoreSame && name == BgmName()) return;
    // The marker is minus infinity and must become 0 before the delay is computed below. The
    // current track gets no fade; the new one is requested paused and waits for ManualUpdate to
    // release it.
    if (overlapDuration == OverlapDurationUntilEnd) {
        bgmReserved = true;
        overlapDuration = 0;
        fadeOutDuration = 0;
    } else {
        bgmReserved = false;
        Channel& current = CurrentBgmChannel();
        if (current.Busy()) {
            // A speed in dB per second: from 0 dB to -80 dB over 0.5 s is -160.
            current.fadeSpeed = (silenceDb - current.BaseVolume) / fadeOutDuration;
        } else {
            // With nothing to fade out there is nothing to wait for or overlap. A negative overlap
            // stays as a gap: -1 gives a delay of 0 - (-1) = 1 s.
            fadeOutDuration = 0;
            if (overlapDuration > 0) overlapDuration = 0;
        }
    }
    if (!name.empty()) {
        // The start delay is fade minus overlap: a 0.5 s fade with 0.2 s overlap starts the new
        // track after 0.3 s.
        bgmChannels[static_cast<std::size_t>(nextBgmChannelIndex)]->RequestPlay(
            clipManager->Load(name, false), volume, bgmVolume + masterVolume, loop, 1,
            fadeOutDuration - overlapDuration, fadeInDuration, bgmReserved, silenceDb, false);
    }
    // Flips for an empty name too, so after StopBgm the track fading out is no longer the current
    // one.
    nextBgmChannelIndex = 1 - nextBgmChannelIndex;
}

void SoundManager::ReserveBgm(std::string_view name, float volume, bool loop, float fadeInDuration,
                              bool ignoreSame) {
    PlayBgm(name, volume, loop, 0, fadeInDuration, OverlapDurationUntilEnd, ignoreSame);
}

// Not refused while muted: music can always be stopped.
void SoundManager::StopBgm(float fadeDuration) {
    if (!disposed()) SwitchBgm({}, 0, false, fadeDuration, 0, 0, false);
}

std::int32_t SoundManager::PlaySe(std::string_view name, float volume, bool loop, bool stopSame,
                                  float pitch, float delay, bool useNativeAudio) {
    if (disposed() || muted || masterVolume + seVolume + volume <= silenceDb) return kNoChannel;
    std::int32_t free = kNoChannel;
    std::int32_t earliest = kNoChannel;
    std::int32_t same = kNoChannel;
    // Starting at the maximum with a strict comparison means a busy channel whose estimated end is
    // that maximum is not taken over; on a tie the lower index wins.
    auto earliestEnd = engine::WallClock::TimePoint::max();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(seChannels.size()); ++i) {
        Channel& channel = *seChannels[static_cast<std::size_t>(i)];
        if (!channel.Busy()) {
            if (free == kNoChannel) free = i;
        } else if (stopSame && channel.ClipName() && *channel.ClipName() == name) {
            channel.StopImmediately();
            same = i;
            break;
        } else if (channel.EstimatedEndTime() < earliestEnd) {
            earliest = i;
            earliestEnd = channel.EstimatedEndTime();
        }
    }
    // A busy channel with the same clip beats a free one: if channel 0 is free and channel 1 plays
    // the requested clip, stopSame restarts it on channel 1.
    const std::int32_t chosen = same != kNoChannel ? same : free != kNoChannel ? free : earliest;
    if (chosen == kNoChannel) return kNoChannel;
    seChannels[static_cast<std::size_t>(chosen)]->RequestPlay(
        clipManager->Load(name, useNativeAudio), volume, seVolume + masterVolume, loop, pitch,
        delay, 0, false, silenceDb, false);
    return chosen;
}

// Both upper bounds matter: seChannelCount can be changed after the channels were built, and the
// list is empty after Dispose. kNoChannel is negative and fails the first test.
bool SoundManager::ValidSeChannel(std::int32_t channelIndex) const noexcept {
    return channelIndex >= 0 && channelIndex < seChannelCount &&
           channelIndex < static_cast<std::int32_t>(seChannels.size());
}

void SoundManager::SetSePitch(std::int32_t channelIndex, float pitch) {
    if (ValidSeChannel(channelIndex))
        seChannels[static_cast<std::size_t>(channelIndex)]->SetPitch(pitch);
}

void SoundManager::SetSeVolume(std::int32_t channelIndex, float volume) {
    if (ValidSeChannel(channelIndex))
        seChannels[static_cast<std::size_t>(channelIndex)]->SetVolume(volume);
}

// Sets only a fade speed, so with autoUpdate off nothing fades until the owner calls ManualUpdate.
void SoundManager::StopSe(std::int32_t channelIndex, float fadeDuration) {
    if (ValidSeChannel(channelIndex))
        seChannels[static_cast<std::size_t>(channelIndex)]->Stop(fadeDuration, silenceDb);
}

void SoundManager::StopSe(std::string_view name, float fadeDuration) {
    for (auto& channel : seChannels) {
        // ClipName is null on a channel without a clip, so it is tested before it is read.
        if (channel->ClipName() && *channel->ClipName() == name)
            channel->Stop(fadeDuration, silenceDb);
    }
}

void SoundManager::StopAllLoopSe() {
    for (auto& channel : seChannels) {
        if (channel->Looping()) channel->StopImmediately();
    }
}

void SoundManager::StopAllSe() {
    for (auto& channel : seChannels) channel->StopImmediately();
}

void SoundManager::StopAll(bool immediately) {
    // Even at once, music goes through the fade path with a duration of 0, while effects are
    // stopped directly.
    StopBgm(immediately ? 0.f : 0.5f);
    StopAllSe();
}

void SoundManager::Preload(std::span<const std::string> names, bool useNativeAudio) {
    for (const std::string& name : names) Preload(name, useNativeAudio);
}

void SoundManager::Preload(std::string_view name, bool useNativeAudio) {
    // The result can be dropped because the cache keeps its own pointer to the clip.
    if (!disposed()) (void)clipManager->Load(name, useNativeAudio);
}

void SoundManager::UnloadUnused() {
    if (!disposed()) clipManager->UnloadUnused();
}

}  // namespace Harlune
