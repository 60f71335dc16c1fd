#include "engine/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

AudioSystem* AudioSource::Mixer() {
    AudioSystem& system = world().System<AudioSystem>();
    if (!system.Activate()) return nullptr;
    return EnsureSource(system) ? &system : nullptr;
}

bool AudioSource::EnsureSource(AudioSystem& system) {
    if (_sourceInternal) return true;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || !source) {
        LogError(Str("AudioSource on '", sceneObject().name(),
                     "': the mixer has no free source; it stays silent"));
        return false;
    }
    _sourceInternal = source;
    system.AddSource(*this);
    ApplySettings();
    if (_spatial && !_registeredSpatialInternal) {
        system.AddSpatialSource(*this);
        _registeredSpatialInternal = true;
    }
    return true;
}

void AudioSource::ApplySettings() {
    if (!_sourceInternal) return;
    alSourcei(_sourceInternal, AL_LOOPING, _loop ? AL_TRUE : AL_FALSE);
    alSourcef(_sourceInternal, AL_PITCH, _pitch);
    alSourcef(_sourceInternal, AL_GAIN, _volume);
    // A non-spatial source sits on the listener, so it is heard as it is.
    alSourcei(_sourceInternal, AL_SOURCE_RELATIVE, _spatial ? AL_FALSE : AL_TRUE);
    if (!_spatial) alSource3f(_sourceInternal, AL_POSITION, 0, 0, 0);
}

bool AudioSource::AttachClip(AudioSystem& system) {
    if (!_clip) return false;
    const std::uint32_t buffer = system.BufferFor(_clip);
    if (!buffer) return false;
    if (buffer != _attachedBufferInternal) {
        alSourceStop(_sourceInternal);
        alSourcei(_sourceInternal, AL_BUFFER, static_cast<ALint>(buffer));
        _attachedBufferInternal = buffer;
    }
    return true;
}

void AudioSource::DetachBuffer() {
    if (!_sourceInternal) return;
    alSourceStop(_sourceInternal);
    alSourcei(_sourceInternal, AL_BUFFER, 0);
    _attachedBufferInternal = 0;
}

int AudioSource::State() const {
    if (!_sourceInternal) return AL_INITIAL;
    AudioSystem* system = world().FindSystem<AudioSystem>();
    if (!system || !system->Activate()) return AL_INITIAL;
    ALint state = AL_INITIAL;
    alGetSourcei(_sourceInternal, AL_SOURCE_STATE, &state);
    return state;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == _clip) return;
    if (_sourceInternal && Mixer()) {
        alSourceStop(_sourceInternal);
        alSourcei(_sourceInternal, AL_BUFFER, 0);
        _attachedBufferInternal = 0;
    }
    _clip = std::move(clip);
}

void AudioSource::SetLoop(bool loop) {
    _loop = loop;
    if (_sourceInternal && Mixer()) alSourcei(_sourceInternal, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void AudioSource::SetPitch(float pitch) {
    if (!std::isfinite(pitch) || pitch <= 0) {
        throw InvalidArgumentError(Str("AudioSource::SetPitch on '", sceneObject().name(),
                                       "': pitch ", pitch, " is not a finite value above 0"));
    }
    _pitch = pitch;
    if (_sourceInternal && Mixer()) alSourcef(_sourceInternal, AL_PITCH, pitch);
}

void AudioSource::SetVolume(float volume) {
    if (std::isnan(volume)) {
        throw InvalidArgumentError(
            Str("AudioSource::SetVolume on '", sceneObject().name(), "': volume is NaN"));
    }
    _volume = std::clamp(volume, 0.f, 1.f);
    if (_sourceInternal && Mixer()) alSourcef(_sourceInternal, AL_GAIN, _volume);
}

void AudioSource::SetSpatial(bool spatial) {
    if (spatial == _spatial) return;
    _spatial = spatial;
    AudioSystem* system = world().FindSystem<AudioSystem>();
    if (!system || !_sourceInternal) return;
    if (spatial && !_registeredSpatialInternal) {
        system->AddSpatialSource(*this);
        _registeredSpatialInternal = true;
    } else if (!spatial && _registeredSpatialInternal) {
        system->RemoveSpatialSource(*this);
        _registeredSpatialInternal = false;
    }
    if (system->Activate()) ApplySettings();
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        LogWarning(Str("AudioSource.Play on '", sceneObject().name(),
                       "': the source is disabled or its object inactive; nothing plays"));
        return;
    }
    if (!_clip) {
        LogWarning(Str("AudioSource.Play on '", sceneObject().name(), "': no clip to play"));
        return;
    }
    AudioSystem* system = Mixer();
    if (!system || !AttachClip(*system)) return;
    ALint state = AL_INITIAL;
    alGetSourcei(_sourceInternal, AL_SOURCE_STATE, &state);
    // Playing again starts over; a paused source would otherwise go on where it was.
    if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(_sourceInternal);
    alSourcePlay(_sourceInternal);
}

void AudioSource::Stop() {
    if (_sourceInternal && Mixer()) alSourceStop(_sourceInternal);
}

void AudioSource::Pause() {
    if (State() == AL_PLAYING) alSourcePause(_sourceInternal);
}

void AudioSource::UnPause() {
    if (State() == AL_PAUSED) alSourcePlay(_sourceInternal);
}

bool AudioSource::isPlaying() const { return State() == AL_PLAYING; }
bool AudioSource::isPaused() const { return State() == AL_PAUSED; }

float AudioSource::time() const {
    const int state = State();
    if (state != AL_PLAYING && state != AL_PAUSED) return 0;
    ALfloat seconds = 0;
    alGetSourcef(_sourceInternal, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void AudioSource::SetTime(float seconds) {
    if (!_clip) {
        throw InvalidOperationError(
            Str("AudioSource::SetTime on '", sceneObject().name(), "': no clip"));
    }
    const float length = _clip->lengthSeconds();
    if (!(seconds >= 0 && seconds < length)) {
        throw InvalidArgumentError(Str("AudioSource::SetTime on '", sceneObject().name(), "': ",
                                       seconds, " s is outside the clip's [0, ", length, ") s"));
    }
    AudioSystem* system = Mixer();
    if (!system || !AttachClip(*system)) return;
    alSourcef(_sourceInternal, AL_SEC_OFFSET, seconds);
}

void AudioSource::VisitFields(FieldVisitor& v) {
    v("_clip", _clip);
    v("_loop", _loop);
    v("_pitch", _pitch);
    v("_volume", _volume);
    v("_spatial", _spatial);
}

void AudioSource::OnCreated() {
    if (!std::isfinite(_pitch) || _pitch <= 0) {
        LogError(Str("AudioSource on '", sceneObject().name(), "': _pitch ", _pitch,
                     " is not a finite value above 0; using 1"));
        _pitch = 1;
    }
    if (std::isnan(_volume) || _volume < 0 || _volume > 1) {
        const float usable = std::isnan(_volume) ? 1.f : std::clamp(_volume, 0.f, 1.f);
        LogError(Str("AudioSource on '", sceneObject().name(), "': _volume ", _volume,
                     " is outside [0, 1]; using ", usable));
        _volume = usable;
    }
}

void AudioSource::OnDisabled() { Stop(); }

void AudioSource::OnDestroyed() {
    if (!_sourceInternal) return;
    AudioSystem* system = world().FindSystem<AudioSystem>();
    if (system) {
        system->RemoveSource(*this);
        if (_registeredSpatialInternal) system->RemoveSpatialSource(*this);
        if (system->Activate()) alDeleteSources(1, &_sourceInternal);
    }
    _sourceInternal = 0;
    _registeredSpatialInternal = false;
}

}  // namespace engine
