// One sound channel: its audio source, the clip it holds, a start delay, a fade in dB per second
// and the level last applied to the source.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "src/Kit/Sound/SoundManager.h"

namespace Harlune {

SoundManager::Channel::Channel(engine::AudioSource& audioSource) : source(audioSource) {}

void SoundManager::Channel::RequestPlay(const std::shared_ptr<Clip>& clip, float baseVolume,
                                        float volumeModifier, bool loop, float pitch,
                                        float startDelay, float fadeDuration, bool startWithPaused,
                                        float silenceDb, bool /*useNativeAudio*/) {
    if (clip->failed()) return;
    StopImmediately();
    BaseVolume = _volume = baseVolume;
    source->SetLoop(loop);
    source->SetPitch(pitch);
    _clip = clip;
    _clip->Refer();
    playRequested = true;
    if (fadeDuration == 0) {
        fadeSpeed = 0;
        fadedVolume = baseVolume;
    } else {
        // A fade-in from silence.
        fadeSpeed = (baseVolume - silenceDb) / fadeDuration;
        fadedVolume = silenceDb;
    }
    source->SetVolume(FromDecibel(fadedVolume + volumeModifier));
    delay = startDelay;
    paused = startWithPaused;
    ManualUpdate(0, volumeModifier, silenceDb);
    _estimatedEndTime = loop ? engine::WallClock::TimePoint::max()
                             : engine::WallClock::Now() +
                                   std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                       std::chrono::duration<double>(clip->Length()));
}

void SoundManager::Channel::ManualUpdate(float deltaTime, float volumeModifier, float silenceDb) {
    if (paused) return;
    if (playRequested) TryStart(deltaTime);
    if (!_playing) return;
    // No time, no fade: an instant fade (infinite speed) would otherwise give NaN.
    if (fadeSpeed != 0 && deltaTime != 0) {
        const float v = fadedVolume + fadeSpeed * deltaTime;
        fadedVolume = !(v >= silenceDb) ? silenceDb : std::min(v, 0.f);
        if (fadeSpeed < 0 && fadedVolume <= silenceDb) StopImmediately();
    }
    ApplyVolume(volumeModifier);
}

void SoundManager::Channel::TryStart(float deltaTime) {
    const float waited = delay;
    delay = waited - deltaTime;
    // The delay must be used up when the update begins, not by its end.
    if (waited > 0 || _clip->Loading()) return;
    playRequested = false;
    if (!_clip->AudioClip()) return;  // it failed while the request waited
    source->SetClip(_clip->AudioClip());
    source->Play();
    _playing = true;
}

void SoundManager::Channel::ApplyVolume(float volumeModifier) {
    if (source->isPlaying()) {
        const float total = fadedVolume + volumeModifier;
        if (total != _volume) {
            _volume = total;
            source->SetVolume(FromDecibel(total));
        }
        if (!actuallyStarted && source->time() != 0) actuallyStarted = true;
    } else if (actuallyStarted) {
        StopImmediately();  // the sound ended by itself
    }
}

void SoundManager::Channel::StopImmediately() {
    source->Stop();
    if (_clip) {
        _clip->Release();
        _clip.reset();
    }
    playRequested = actuallyStarted = _playing = false;
}

void SoundManager::Channel::SetPitch(float pitch) {
    source->SetPitch(pitch);
}

bool SoundManager::Channel::Looping() const {
    return source->loop();
}

void SoundManager::Channel::Dispose() {
    if (_clip) {
        _clip->Release();
        _clip.reset();
    }
    if (engine::AudioSource* alive = source.get()) alive->world().Destroy(alive->sceneObject());
    source.Reset();
}

}  // namespace Harlune
