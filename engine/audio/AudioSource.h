#pragma once
// A sound player on a scene object: plays its clip once or looping, at a pitch and a linear
// volume, and reports whether it plays and where it is (seconds into the clip). Sources are
// heard as they are (not placed in space) unless `_spatial` is set, then mono clips sound from
// their object's position relative to the listener (stereo clips are never placed). A streamed
// clip (long music) is decoded a little ahead while it plays, a few small buffers at a time.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Fwd.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource final : public Component {
public:
    ENGINE_COMPONENT(AudioSource)
    AudioSource();
    ~AudioSource() override;

    [[nodiscard]] const std::shared_ptr<AudioClip>& clip() const noexcept { return _clip; }
    // Stops what plays and takes the new clip (nullptr: none).
    void SetClip(std::shared_ptr<AudioClip> clip);

    [[nodiscard]] bool loop() const noexcept { return _loop; }
    void SetLoop(bool loop);
    // Playback rate: 2 plays twice as fast (and an octave higher). Must be finite and above 0
    // (InvalidArgumentError naming the value); the mixer limits very high rates.
    [[nodiscard]] float pitch() const noexcept { return _pitch; }
    void SetPitch(float pitch);
    // Linear amplitude, clamped to [0, 1]; NaN is an InvalidArgumentError.
    [[nodiscard]] float volume() const noexcept { return _volume; }
    void SetVolume(float volume);
    [[nodiscard]] bool spatial() const noexcept { return _spatial; }
    void SetSpatial(bool spatial);

    // Starts the clip from its beginning (or from the position SetTime gave since it stopped),
    // restarting it when it plays or is paused. Without a clip, or while the component is not
    // active and enabled, nothing plays and a warning says why.
    void Play();
    // Stops and rewinds; a no-op when nothing plays.
    void Stop();
    // Holds the position; UnPause goes on from it. No-ops unless playing / paused.
    void Pause();
    void UnPause();

    // Playing: started and not yet ended, stopped or paused. A one-shot clip stops by itself at
    // its end (its position returns to 0); a looping one plays until stopped.
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] bool isPaused() const;
    // Seconds into the clip (0 when stopped).
    [[nodiscard]] float time() const;
    // Moves to `seconds` into the clip, at once when playing or paused, else from the next Play.
    // InvalidOperationError without a clip; InvalidArgumentError outside [0, clip length).
    void SetTime(float seconds);

    void VisitFields(FieldVisitor& v) override;
    // Settings loaded from data are checked here: a bad pitch or volume is logged and replaced.
    void OnCreated() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    // Internal (the audio system): the mixer's source, 0 when none was made; the buffer attached
    // to it, and taking that buffer away (its clip was unloaded).
    [[nodiscard]] std::uint32_t mixerSource() const noexcept { return _sourceInternal; }
    [[nodiscard]] std::uint32_t attachedBuffer() const noexcept { return _attachedBufferInternal; }
    void DetachBuffer();
    // Decodes what a streamed clip needs next; once a frame, before the mix.
    void StepStream();
    // Unheard output: moves a playing source `seconds` of the clock along its clip.
    void StepClock(double seconds);

private:
    // The world's audio system, active, with this source's mixer source made; nullptr when the
    // mixer is unavailable or has no source left.
    AudioSystem* Mixer();
    // The world's audio system when it mixes nothing (unheard output), this source then kept on
    // its clock from now on; nullptr for a system that mixes.
    AudioSystem* Clocked();
    void StopClock();
    bool EnsureSource(AudioSystem& system);
    void ApplySettings();
    // Whether the mixer repeats the source's buffer: a streamed clip wraps in its stream instead,
    // as the mixer would repeat only the few buffers queued.
    [[nodiscard]] bool loopsInMixer() const noexcept;
    bool AttachClip(AudioSystem& system);
    [[nodiscard]] int State() const;  // the mixer's playback state of the source
    struct StreamPlayback;
    // Starts the streamed clip `frame` frames in; false (after an error in the log) when it cannot.
    bool StartStream(std::size_t frame);
    void StopStream();

    std::shared_ptr<AudioClip> _clip;
    bool _loop = false;
    float _pitch = 1;
    float _volume = 1;
    bool _spatial = false;

    std::uint32_t _sourceInternal = 0;
    std::uint32_t _attachedBufferInternal = 0;
    std::unique_ptr<StreamPlayback> _streamInternal;
    std::size_t _streamStartFrameInternal = 0;  // where the next Play of a streamed clip begins
    bool _registeredSpatialInternal = false;
    // Unheard output: where a mixer would have moved the clip, and where the next Play starts.
    struct ClockPlayback {
        bool playing = false;
        bool paused = false;
        double seconds = 0;
        double startAt = 0;
    };
    ClockPlayback _clockInternal;
    bool _clockedInternal = false;  // registered with an unheard audio system
};

}  // namespace engine
