/*
 * Plays a clip in one of three ways, chosen in Play: from a mixer buffer shared through
 * AudioSystem, from a decoder that feeds a short queue of buffers, or, with unheard output, on a
 * plain clock without a mixer. Mixer() makes the mixer source when it is first needed and makes
 * the system's context current, on which the al calls act. Loop, pitch, volume and spatial are
 * stored even without a source, and EnsureSource sends them once there is one. After Play,
 * AudioSystem moves playback on each frame through StepStream or StepClock, so a source stays
 * registered there until OnDestroyed.
 */
#include "engine/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

// A streamed clip in play: its decoder and a few small buffers queued on the source, refilled
// as they are played. Each queued buffer remembers which part of the clip it holds, so the
// position can be read across them and across a loop's wrap.
struct AudioSource::StreamPlayback {
    // Four buffers of 4096 frames last about 0.37 s at 44100 Hz and pitch 1 (16384 / 44100).
    // StepStream has to come round within that time, or the source runs dry.
    static constexpr int kBuffers = 4;
    static constexpr std::size_t kFramesPerBuffer = 4096;
    struct Piece {
        ALuint buffer;
        // `start` is a frame of the clip; `frames` is what was really read, which can be less than
        // kFramesPerBuffer at the clip's end.
        std::size_t start, frames;
    };

    // OpenAL refuses to delete a buffer that is still attached to a source, so the queue is
    // emptied or the source deleted before this object is dropped. Names still 0, as when no
    // decoder could be opened, are ignored.
    ~StreamPlayback() { alDeleteBuffers(kBuffers, buffers); }

    std::unique_ptr<AudioStream> stream;
    const AudioClip* clip = nullptr;
    ALuint buffers[kBuffers] = {};
    Piece queue[kBuffers] = {};  // in play order
    int queued = 0;
    std::vector<std::int16_t> scratch;
    std::size_t next = 0;  // the clip frame the stream reads next
    bool ended = false;    // a one-shot clip has been read to its end
    bool active = false;   // started and not yet stopped or played out

    // Reads the next piece into `buffer` and queues it on `source`; false when nothing is left.
    bool Queue(ALuint source, ALuint buffer, bool loop) {
        const auto channels = static_cast<std::size_t>(clip->channels());
        std::size_t frames = stream->Read(std::span(scratch.data(), kFramesPerBuffer * channels));
        // A looping stream at its end reads nothing, so it goes back to frame 0 and tries once
        // more. With `next` at 0 the read already began there, and a second one would bring
        // nothing new.
        if (frames == 0 && loop && next > 0) {
            stream->Seek(0);
            next = 0;
            frames = stream->Read(std::span(scratch.data(), kFramesPerBuffer * channels));
        }
        // A short read means a one-shot clip is finished: the piece is still queued below, but
        // nothing is read after it. A looping clip is not marked; its short piece is followed by
        // the wrap on the next call.
        if (frames < kFramesPerBuffer && !loop) ended = true;
        if (frames == 0) return false;
        alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, scratch.data(),
                     static_cast<ALsizei>(frames * channels * sizeof(std::int16_t)),
                     clip->sampleRate());
        alSourceQueueBuffers(source, 1, &buffer);
        // Recorded before `next` moves on, so `start` is the first frame of this buffer. There is
        // a free slot because callers pass only a buffer that is off the queue, and there are
        // kBuffers of them.
        queue[queued++] = {buffer, next, frames};
        next += frames;
        return true;
    }
};

// Defined here, where StreamPlayback is a complete type, because the unique_ptr member needs that
// to delete it.
AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

// Refills the queue from `frame` and leaves the source playing on success, so a caller that wants
// it paused must pause it again. The decoder and buffers of an earlier start are used again;
// SetClip drops them when the clip changes.
bool AudioSource::StartStream(std::size_t frame) {
    if (!_clip->loaded()) {
        LogError(Str("audio: clip '", _clip->path(), "' was unloaded; it no longer plays"));
        return false;
    }
    if (_clip->channels() != 1 && _clip->channels() != 2) {
        LogError(Str("audio: clip '", _clip->path(), "' has ", _clip->channels(),
                     " channels; only mono or stereo clips play"));
        return false;
    }
    if (!_streamInternal) {
        auto playback = std::make_unique<StreamPlayback>();
        playback->stream = _clip->OpenStream();
        if (!playback->stream) {
            LogError(Str("audio: clip '", _clip->path(),
                         "' cannot be streamed (unloaded or unreadable)"));
            return false;
        }
        alGenBuffers(StreamPlayback::kBuffers, playback->buffers);
        playback->clip = _clip.get();
        playback->scratch.resize(StreamPlayback::kFramesPerBuffer *
                                 static_cast<std::size_t>(_clip->channels()));
        _streamInternal = std::move(playback);
    }
    StreamPlayback& playback = *_streamInternal;
    // The order matters: a source takes a new AL_BUFFER value only when it is not playing or
    // paused, and the buffers can be filled again only once they are off the queue.
    alSourceStop(_sourceInternal);
    alSourcei(_sourceInternal, AL_BUFFER, 0);  // empties the queue
    _attachedBufferInternal = 0;
    playback.queued = 0;
    playback.ended = false;
    playback.next = std::min(frame, _clip->frames());
    playback.stream->Seek(playback.next);
    // A short clip leaves some buffers unused: 10000 frames played once give pieces of 4096, 4096
    // and 1808, and the last one sets `ended`.
    for (const ALuint buffer : playback.buffers) {
        if (playback.ended || !playback.Queue(_sourceInternal, buffer, _loop)) break;
    }
    playback.active = playback.queued > 0;
    if (playback.active) alSourcePlay(_sourceInternal);
    return playback.active;
}

// A stopped stream keeps nothing: its decoder and buffers go, and Play opens a new one.
void AudioSource::StopStream() {
    if (!_streamInternal) return;
    alSourceStop(_sourceInternal);
    alSourcei(_sourceInternal, AL_BUFFER, 0);
    _streamInternal.reset();
}

// Takes back the buffers the mixer has finished and queues them again with new data, keeping
// `queue` in step with the real queue on the source. Once the clip has been read to its end,
// returned buffers stay idle and the queue drains, which at last clears `active`.
void AudioSource::StepStream() {
    if (!_streamInternal || !_streamInternal->active) return;
    StreamPlayback& playback = *_streamInternal;
    ALint processed = 0;
    alGetSourcei(_sourceInternal, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && playback.queued > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_sourceInternal, 1, &buffer);
        // Finished buffers leave from the front, so the other pieces move down one place and
        // queue[0] stays the piece that time() counts from.
        std::copy(playback.queue + 1, playback.queue + playback.queued, playback.queue);
        --playback.queued;
        if (!playback.ended) (void)playback.Queue(_sourceInternal, buffer, _loop);
    }
    ALint state = AL_INITIAL;
    alGetSourcei(_sourceInternal, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) return;
    if (playback.queued > 0 && !playback.ended) {
        alSourcePlay(_sourceInternal);  // ran dry (a long frame): go on where it stopped
    } else if (playback.queued == 0) {
        playback.active = false;
    }
}

AudioSystem* AudioSource::Clocked() {
    AudioSystem& system = world().System<AudioSystem>();
    if (system.output() != AudioOutput::Unheard) return nullptr;
    // Registered once, so that Step does not move the clock twice a frame. From here on the flag
    // also sends Stop, Pause, UnPause and the queries to the clock instead of the mixer.
    if (!_clockedInternal) {
        system.AddSource(*this);
        _clockedInternal = true;
    }
    return &system;
}

// `startAt` is left alone, so a position given by SetTime while stopped is still there for the
// next Play, even after another Stop.
void AudioSource::StopClock() {
    _clockInternal.playing = false;
    _clockInternal.paused = false;
    _clockInternal.seconds = 0;
}

void AudioSource::StepClock(double seconds) {
    ClockPlayback& clock = _clockInternal;
    if (!clock.playing || !_clip) return;
    // A mixer lets go of an unloaded clip's samples, which stops the source.
    if (!_clip->loaded()) return StopClock();
    // Pitch scales the step: 0.5 s of the clock at pitch 2 moves 1 s along the clip.
    clock.seconds += seconds * static_cast<double>(_pitch);
    const double length = _clip->lengthSeconds();
    // The clock's sum of frame lengths may fall a hair short of the clip's end.
    if (clock.seconds + 1e-9 < length) return;
    // The overshoot is kept when wrapping: in a 2 s clip, a clock at 2.25 s goes on from 0.25 s.
    // fmod also covers a step longer than the clip. A length of 0 cannot be wrapped, so it stops
    // instead.
    if (_loop && length > 0) {
        clock.seconds = std::fmod(clock.seconds + 1e-9, length);
    } else {
        StopClock();
    }
}

AudioSystem* AudioSource::Mixer() {
    AudioSystem& system = world().System<AudioSystem>();
    if (!system.Activate()) return nullptr;
    return EnsureSource(system) ? &system : nullptr;
}

bool AudioSource::EnsureSource(AudioSystem& system) {
    if (_sourceInternal) return true;
    // OpenAL keeps an error until it is read, so an old one is cleared here and the check below
    // sees only alGenSources.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || !source) {
        LogError(Str("AudioSource on '", sceneObject().name(),
                     "': the mixer has no free source; it stays silent"));
        return false;
    }
    // Set before ApplySettings, which does nothing without a source. Registering lets Step refill
    // a stream and lets DropStaleBuffers find a source that still holds an unloaded clip's buffer.
    _sourceInternal = source;
    system.AddSource(*this);
    ApplySettings();
    // SetSpatial only stores its flag while there is no mixer source, so the registration it
    // skipped is made up for here.
    if (_spatial && !_registeredSpatialInternal) {
        system.AddSpatialSource(*this);
        _registeredSpatialInternal = true;
    }
    return true;
}

bool AudioSource::loopsInMixer() const noexcept {
    return _loop && !(_clip && _clip->streamed());
}

void AudioSource::ApplySettings() {
    if (!_sourceInternal) return;
    alSourcei(_sourceInternal, AL_LOOPING, loopsInMixer() ? AL_TRUE : AL_FALSE);
    alSourcef(_sourceInternal, AL_PITCH, _pitch);
    alSourcef(_sourceInternal, AL_GAIN, _volume);
    // A non-spatial source sits on the listener, so it is heard as it is.
    alSourcei(_sourceInternal, AL_SOURCE_RELATIVE, _spatial ? AL_FALSE : AL_TRUE);
    if (!_spatial) alSource3f(_sourceInternal, AL_POSITION, 0, 0, 0);
}

bool AudioSource::AttachClip(AudioSystem& system) {
    if (!_clip) return false;
    // This call may drop stale buffers and detach the one on this source, which resets
    // _attachedBufferInternal, so the comparison has to come after it.
    const std::uint32_t buffer = system.BufferFor(_clip);
    if (!buffer) return false;
    // SetTime also comes through here while the clip plays, and must not stop it when the right
    // buffer is already attached.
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
    // With the field at 0 the next AttachClip attaches a buffer again, even if the mixer hands out
    // the same number as before.
    _attachedBufferInternal = 0;
}

// AL_INITIAL stands for "nothing to ask" as well; callers take it as neither playing nor paused.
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
        // The source lets go of its buffers before the stream is reset, since the stream's
        // destructor deletes them.
        alSourceStop(_sourceInternal);
        alSourcei(_sourceInternal, AL_BUFFER, 0);
        _attachedBufferInternal = 0;
        _streamInternal.reset();
    }
    // A start position belongs to the old clip, so the stream's and the clock's are both
    // forgotten.
    _streamStartFrameInternal = 0;
    _clockInternal = {};
    _clip = std::move(clip);
    // Whether the mixer does the looping depends on the clip being streamed, so the flag is sent
    // again for the new clip.
    if (_sourceInternal && Mixer())
        alSourcei(_sourceInternal, AL_LOOPING, loopsInMixer() ? AL_TRUE : AL_FALSE);
}

void AudioSource::SetLoop(bool loop) {
    // A streamed clip follows the change at its next refill, as Queue is given _loop each time.
    // One that was already read to its end is not picked up again.
    _loop = loop;
    if (_sourceInternal && Mixer())
        alSourcei(_sourceInternal, AL_LOOPING, loopsInMixer() ? AL_TRUE : AL_FALSE);
}

void AudioSource::SetPitch(float pitch) {
    // Checked before anything is stored, so a refused value leaves the old pitch in use.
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
    // Asked before Mixer(), which gives nullptr for unheard output, as that has no context, and
    // would end Play without starting the clock.
    if (Clocked()) {
        if (const std::string why = AudioSystem::WhyUnplayable(*_clip); !why.empty()) {
            LogError(why);
            return;
        }
        // Replacing the whole struct also puts startAt back to 0, so a position set by SetTime is
        // used for one Play only.
        _clockInternal = {.playing = true, .paused = false, .seconds = _clockInternal.startAt};
        return;
    }
    AudioSystem* system = Mixer();
    if (!system) return;
    if (_clip->streamed()) {
        (void)StartStream(_streamStartFrameInternal);
        _streamStartFrameInternal = 0;
        return;
    }
    if (!AttachClip(*system)) return;
    ALint state = AL_INITIAL;
    alGetSourcei(_sourceInternal, AL_SOURCE_STATE, &state);
    // Playing again starts over; a paused source would otherwise go on where it was.
    if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(_sourceInternal);
    // An offset that SetTime put on a source that was not playing takes effect with this call.
    alSourcePlay(_sourceInternal);
}

void AudioSource::Stop() {
    if (_clockedInternal) return StopClock();
    if (!_sourceInternal || !Mixer()) return;
    alSourceStop(_sourceInternal);
    StopStream();
}

void AudioSource::Pause() {
    if (_clockedInternal) {
        if (_clockInternal.playing) {
            _clockInternal.playing = false;
            _clockInternal.paused = true;
        }
        return;
    }
    if (State() == AL_PLAYING) alSourcePause(_sourceInternal);
}

void AudioSource::UnPause() {
    if (_clockedInternal) {
        if (_clockInternal.paused) {
            _clockInternal.paused = false;
            _clockInternal.playing = true;
        }
        return;
    }
    if (State() == AL_PAUSED) alSourcePlay(_sourceInternal);
}

bool AudioSource::isPlaying() const {
    if (_clockedInternal) return _clockInternal.playing;
    const int state = State();
    if (state == AL_PLAYING) return true;
    // A stream that ran dry is restarted at the next mix; one played out has ended.
    return state == AL_STOPPED && _streamInternal && _streamInternal->active &&
           !_streamInternal->ended;
}
bool AudioSource::isPaused() const {
    if (_clockedInternal) return _clockInternal.paused;
    return State() == AL_PAUSED;
}

float AudioSource::time() const {
    if (_clockedInternal) {
        const ClockPlayback& clock = _clockInternal;
        return clock.playing || clock.paused ? static_cast<float>(clock.seconds) : 0.f;
    }
    const int state = State();
    if (_streamInternal && _streamInternal->active) {
        if (state != AL_PLAYING && state != AL_PAUSED && !isPlaying()) return 0;
        ALint offset = 0;
        // The offset counts from the start of the first queued buffer, so the pieces are walked to
        // find where it falls. With pieces of 4096 frames starting at clip frames 8192 and 12288,
        // offset 5000 is 904 frames into the second: frame 13192, about 0.3 s at 44100 Hz.
        alGetSourcei(_sourceInternal, AL_SAMPLE_OFFSET, &offset);
        auto left = static_cast<std::size_t>(std::max(offset, 0));
        for (int i = 0; i < _streamInternal->queued; ++i) {
            const StreamPlayback::Piece& piece = _streamInternal->queue[i];
            if (left < piece.frames)
                return static_cast<float>(piece.start + left) /
                       static_cast<float>(_clip->sampleRate());
            left -= piece.frames;
        }
        return 0;
    }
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
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(seconds >= 0 && seconds < length)) {
        throw InvalidArgumentError(Str("AudioSource::SetTime on '", sceneObject().name(), "': ",
                                       seconds, " s is outside the clip's [0, ", length, ") s"));
    }
    if (Clocked()) {
        ClockPlayback& clock = _clockInternal;
        (clock.playing || clock.paused ? clock.seconds : clock.startAt) = seconds;
        return;
    }
    AudioSystem* system = Mixer();
    if (!system) return;
    if (_clip->streamed()) {
        // 1.5 s at 44100 Hz is frame 66150. The product is taken in double because a float holds
        // whole numbers exactly only up to 16777216, about 380 s at that rate.
        const auto frame =
            static_cast<std::size_t>(static_cast<double>(seconds) * _clip->sampleRate());
        // Read before StartStream, which leaves the source playing, so that a paused clip can be
        // paused again at its new place.
        const int state = State();
        if (_streamInternal && _streamInternal->active &&
            (state == AL_PLAYING || state == AL_PAUSED || isPlaying())) {
            if (StartStream(frame) && state == AL_PAUSED) alSourcePause(_sourceInternal);
        } else {
            _streamStartFrameInternal = frame;
        }
        return;
    }
    if (!AttachClip(*system)) return;
    alSourcef(_sourceInternal, AL_SEC_OFFSET, seconds);
}

// Only the settings are visited; the mixer source, stream and clock are run-time state.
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
        // NaN has no nearest bound and becomes full volume; other values go to the nearer end, so
        // 1.5 gives 1 and -0.2 gives 0.
        const float usable = std::isnan(_volume) ? 1.f : std::clamp(_volume, 0.f, 1.f);
        LogError(Str("AudioSource on '", sceneObject().name(), "': _volume ", _volume,
                     " is outside [0, 1]; using ", usable));
        _volume = usable;
    }
}

void AudioSource::OnDisabled() {
    // Stopping instead of pausing gives up the position, and enabling the component again does not
    // resume the clip.
    Stop();
}

void AudioSource::OnDestroyed() {
    // The system holds plain pointers to its sources, so this one has to leave its lists before it
    // is destroyed, or the next Step would call into a dead object.
    if (_clockedInternal) {
        if (AudioSystem* system = world().FindSystem<AudioSystem>()) system->RemoveSource(*this);
        _clockedInternal = false;
    }
    if (!_sourceInternal) return;
    AudioSystem* system = world().FindSystem<AudioSystem>();
    if (system) {
        system->RemoveSource(*this);
        if (_registeredSpatialInternal) system->RemoveSpatialSource(*this);
        if (system->Activate()) {
            alDeleteSources(1, &_sourceInternal);  // unqueues its buffers, so they can go
            _streamInternal.reset();
        }
    }
    _sourceInternal = 0;
    _registeredSpatialInternal = false;
}

}  // namespace engine
