/*
 * Runs the sound of one world: through an output device, through a loopback renderer that mixes
 * into memory, or, for unheard output, as a clock alone. The constructor takes the kind of output
 * from a process-wide default, falls back from device to memory, and adds Step to the end of each
 * frame. Step frees the buffers of released clips, refills streams, sends the listener and the
 * spatial sources' positions, and renders the memory mix last, so that the mix includes this
 * frame's changes. Uploaded clips sit in a map keyed by clip address and are shared between
 * sources, while sources and listeners register themselves.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/input/Camera.h"

namespace engine {

namespace {
std::atomic<AudioOutput> g_defaultOutput{AudioOutput::Memory};
constexpr int kMemorySampleRate = 48000;
constexpr int kMixChannels = 2;

// The weak pointer keeps the cache from holding a clip alive, and shows whether the clip at an
// address is still the one that was uploaded.
struct ClipBuffer {
    std::weak_ptr<AudioClip> clip;
    ALuint buffer = 0;
};
}  // namespace

// The OpenAL device and context of one world, and its memory mix.
struct AudioMixer {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    AudioOutput output = AudioOutput::Memory;
    int sampleRate = kMemorySampleRate;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::vector<float> mix;
    std::size_t mixFrames = 0;
    double renderedFrames = 0;  // frames mixed since the start, against the unscaled clock
    std::unordered_map<const AudioClip*, ClipBuffer> buffers;

    ~AudioMixer() {
        if (context) {
            // Buffers are deleted in the current context, so this one is made current first. It is
            // then released, because a current context cannot be destroyed, and the device is
            // closed only after its context is gone.
            alcMakeContextCurrent(context);
            for (auto& [key, entry] : buffers) alDeleteBuffers(1, &entry.buffer);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    bool OpenDevice() {
        device = alcOpenDevice(nullptr);
        if (!device) {
            LogWarning("audio: no output device could be opened; mixing into memory instead");
            return false;
        }
        context = alcCreateContext(device, nullptr);
        if (!context) {
            LogWarning("audio: the output device refused a mixing context; mixing into memory");
            // Closed and cleared here because the constructor goes on to OpenMemory, which keeps
            // its own device in the same field.
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        ALCint rate = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
        sampleRate = rate > 0 ? rate : kMemorySampleRate;
        output = AudioOutput::Device;
        return true;
    }

    bool OpenMemory() {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            LogError("audio: the OpenAL library has no loopback renderer; sound is off");
            return false;
        }
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = openLoopback ? openLoopback(nullptr) : nullptr;
        if (!device || !renderSamples) {
            LogError("audio: the loopback renderer could not be opened; sound is off");
            return false;
        }
        // Pairs of name and value, ended by 0. Stereo float must match `mix`, which has
        // kMixChannels floats for each frame, since Render hands that memory straight to the
        // renderer.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     kMemorySampleRate,
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     0};
        context = alcCreateContext(device, attributes);
        if (!context) {
            LogError("audio: the loopback renderer refused stereo float output; sound is off");
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        sampleRate = kMemorySampleRate;
        output = AudioOutput::Memory;
        return true;
    }

    // The current context is shared by the whole process, so with several worlds each has to
    // switch to its own before its al calls. False means there is no context: the output is
    // unheard, or no mixer could be opened.
    bool Activate() const noexcept {
        if (!context) return false;
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
        return true;
    }

    // While the game is paused the device plays nothing; the memory mix has nothing to show
    // (the unscaled clock stands, so nothing is mixed until the game resumes).
    void SetPaused(bool paused) const {
        if (output != AudioOutput::Device) return;
        if (!alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) return;
        const char* name = paused ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT";
        // The pause and resume functions have the same signature, so one pointer type serves for
        // both.
        if (auto call = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, name)))
            call(device);
    }

    // The frames of mix that bring the memory mix (or the unheard clock) level with
    // `unscaledTime`, counted as mixed.
    std::size_t FramesDue(double unscaledTime, float maximumFrameSeconds) {
        // Counting against the clock's total keeps rounding from adding up over many frames. At
        // 48000 Hz, with 60000 frames counted and the clock at 1.5 s, the target is 72000 and
        // 12000 frames are due; a longest frame of 0.125 s cuts the result to 6001.
        const double target = std::floor(unscaledTime * sampleRate);
        const auto frames = static_cast<std::size_t>(std::max(0.0, target - renderedFrames));
        // Set to the full target and not to the number returned, so frames that were skipped are
        // not asked for again.
        renderedFrames = target;
        // A stalled frame mixes at most the longest frame the clocks count; the rest is skipped.
        return std::min(
            frames,
            static_cast<std::size_t>(static_cast<double>(maximumFrameSeconds) * sampleRate) + 1);
    }

    void Render(std::size_t frames) {
        // The vector only grows, so after a long frame a short one leaves old samples behind the
        // new ones; mixFrames says how much of it counts.
        if (mix.size() < frames * kMixChannels) mix.resize(frames * kMixChannels);
        mixFrames = frames;
        if (frames > 0) renderSamples(device, mix.data(), static_cast<ALCsizei>(frames));
    }
};

AudioSystem::AudioSystem(World& world) : _world(world), _mixer(std::make_unique<AudioMixer>()) {
    const AudioOutput asked = defaultOutput();
    if (asked == AudioOutput::Unheard) {
        _mixer->output = AudioOutput::Unheard;
        // A system made in the middle of a run starts level with the clock; from 0, its first Step
        // would count all the time before it as due.
        _mixer->renderedFrames = std::floor(world.time().unscaledTime * _mixer->sampleRate);
    } else if ((asked == AudioOutput::Device && _mixer->OpenDevice()) || _mixer->OpenMemory()) {
        _mixer->Activate();
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        _mixer->renderedFrames = std::floor(world.time().unscaledTime * _mixer->sampleRate);
        // Room for about the longest frame FramesDue lets through, so that Render seldom has to
        // allocate.
        _mixer->mix.reserve(
            static_cast<std::size_t>(
                world.time().maximumDeltaTime * static_cast<float>(_mixer->sampleRate) + 1) *
            kMixChannels);
    }
    // After the per-frame and after-all hooks, so what they started is heard this frame.
    world.AddFrameStep(FramePhase::AfterFrame, [this] { Step(); });
    world.AddPauseListener([this](bool paused) {
        if (!available()) return;
        _mixer->SetPaused(paused);
        // Nothing is mixed during a pause, so the last mix is emptied; lastMix would otherwise go
        // on showing the frame before it.
        if (paused) _mixer->mixFrames = 0;
    });
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetDefaultOutput(AudioOutput output) noexcept {
    g_defaultOutput = output;
}
AudioOutput AudioSystem::defaultOutput() noexcept {
    return g_defaultOutput;
}

AudioSystem& AudioSystem::OpenFor(World& world, AudioOutput output) {
    // A world has one audio system: one that exists is returned with the output it already has,
    // whatever was asked for.
    if (AudioSystem* existing = world.FindSystem<AudioSystem>()) return *existing;
    const AudioOutput previous = defaultOutput();
    // The constructor reads its output from the default, so the default is changed for this one
    // construction and then put back.
    SetDefaultOutput(output);
    AudioSystem& made = world.System<AudioSystem>();
    SetDefaultOutput(previous);
    return made;
}

AudioOutput AudioSystem::output() const noexcept {
    return _mixer->output;
}
bool AudioSystem::available() const noexcept {
    // Unheard output counts as available though it has no context; false is left for a mixer that
    // could not be opened.
    return _mixer->context != nullptr || _mixer->output == AudioOutput::Unheard;
}
int AudioSystem::sampleRate() const noexcept {
    return _mixer->sampleRate;
}

std::span<const float> AudioSystem::lastMix() const noexcept {
    if (_mixer->output != AudioOutput::Memory) return {};
    return {_mixer->mix.data(), _mixer->mixFrames * kMixChannels};
}

float AudioSystem::lastMixRms() const noexcept {
    const std::span<const float> samples = lastMix();
    if (samples.empty()) return 0;
    double sum = 0;
    // Summed in double over both channels together: samples of 0.5 and -0.5 give sqrt((0.25 +
    // 0.25) / 2) = 0.5.
    for (const float s : samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

bool AudioSystem::Activate() noexcept {
    return _mixer->Activate();
}

// Uploads a clip the first time it is asked for and gives out the same buffer afterwards. 0 means
// that nothing can be played, and AttachClip passes that on as a failure.
std::uint32_t AudioSystem::BufferFor(const std::shared_ptr<AudioClip>& clip) {
    if (!clip || !Activate()) return 0;
    auto it = _mixer->buffers.find(clip.get());
    if (it != _mixer->buffers.end()) {
        if (it->second.clip.lock() == clip) return it->second.buffer;
        // A clip that died left its address to this one.
        alDeleteBuffers(1, &it->second.buffer);
        _mixer->buffers.erase(it);
    }
    if (const std::string why = WhyUnplayable(*clip); !why.empty()) {
        LogError(why);
        return 0;
    }
    const int channels = clip->channels();
    DropStaleBuffers();
    ALuint buffer = 0;
    // Cleared first, so the check after the upload covers alGenBuffers and alBufferData and no
    // older error.
    alGetError();
    alGenBuffers(1, &buffer);
    const auto& samples = clip->samples();
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)), clip->sampleRate());
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        LogError(Str("audio: clip '", clip->path(), "' could not be uploaded to the mixer (",
                     alGetString(error), ")"));
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    _mixer->buffers.emplace(clip.get(), ClipBuffer{clip, buffer});
    return buffer;
}

// Used both before an upload and by Play on unheard output, so a clip refused by one is refused by
// the other. An empty result means the clip can play.
std::string AudioSystem::WhyUnplayable(const AudioClip& clip) {
    const int channels = clip.channels();
    if ((channels != 1 && channels != 2) || clip.sampleRate() <= 0) {
        return Str("audio: clip '", clip.path(), "' has ", channels, " channels at ",
                   clip.sampleRate(), " Hz; only mono or stereo clips at a positive rate play");
    }
    if (!clip.loaded())
        return Str("audio: clip '", clip.path(), "' was unloaded; it no longer plays");
    return {};
}

// Drops the buffers of clips that were destroyed or unloaded. Sources are detached first, and the
// loop goes on from the iterator erase returns, as the erased one is no longer valid.
void AudioSystem::DropStaleBuffers() {
    for (auto stale = _mixer->buffers.begin(); stale != _mixer->buffers.end();) {
        const std::shared_ptr<AudioClip> clip = stale->second.clip.lock();
        if (clip && clip->loaded()) {
            ++stale;
            continue;
        }
        // A source may still have an unloaded clip attached; the mixer refuses to delete it then.
        for (AudioSource* source : _sources) {
            if (source->attachedBuffer() == stale->second.buffer) source->DetachBuffer();
        }
        alDeleteBuffers(1, &stale->second.buffer);
        stale = _mixer->buffers.erase(stale);
    }
    // Remembering the count lets Step skip this walk until the count changes.
    _releasedClipsSeen = AudioClip::releasedCount();
}

std::size_t AudioSystem::mixerClipCount() const noexcept {
    return _mixer->buffers.size();
}

void AudioSystem::AddSource(AudioSource& source) {
    // Duplicates are not looked for: a source adds itself once, when its mixer source is made or
    // its clock is first used. A second entry would step it twice a frame.
    _sources.push_back(&source);
}

void AudioSystem::RemoveSource(AudioSource& source) {
    std::erase(_sources, &source);
}

void AudioSystem::AddSpatialSource(AudioSource& source) {
    _spatialSources.push_back(&source);
}

void AudioSystem::RemoveSpatialSource(AudioSource& source) {
    std::erase(_spatialSources, &source);
}

void AudioSystem::SetListener(Transform* listener) noexcept {
    _listener = listener;
}
Transform* AudioSystem::listener() const noexcept {
    return _listener.get();
}

namespace {
// The mixer's axes are right-handed (forward is -z); ours are left-handed (forward is +z).
void ToMixerAxes(Vec3 v, ALfloat* out) {
    // Only z changes sign, for positions and directions alike: (1, 2, 3) becomes (1, 2, -3).
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}
}  // namespace

void AudioSystem::Step() {
    if (_mixer->output == AudioOutput::Unheard) {
        // Unheard sources move by the number of frames a memory mix would have rendered, so clips
        // end at matching times: 800 frames at 48000 Hz are 1/60 s.
        const std::size_t frames =
            _mixer->FramesDue(_world.time().unscaledTime, _world.time().maximumDeltaTime);
        const double seconds = static_cast<double>(frames) / _mixer->sampleRate;
        for (AudioSource* source : _sources) source->StepClock(seconds);
        return;
    }
    // Without a context nothing below may run; the render function may not have been found either.
    if (!Activate()) return;
    if (_releasedClipsSeen != AudioClip::releasedCount()) DropStaleBuffers();
    // Done before the mix is rendered, so that the buffers refilled here can be heard in it.
    for (AudioSource* source : _sources) source->StepStream();
    ALfloat position[3] = {0, 0, 0};
    // The forward vector, then the up vector, in the mixer's axes, where our forward +z is -z.
    // These values stand when there is neither a listener nor a camera.
    ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
    const Transform* listener = _listener.get();
    if (!listener) {
        if (const Camera* camera = Camera::Main()) listener = &camera->transform();
    }
    if (listener) {
        ToMixerAxes(listener->position(), position);
        ToMixerAxes(listener->forward(), orientation);
        ToMixerAxes(listener->up(), orientation + 3);
    }
    // The mixer works out every voice's panning again after a listener change: tell it only
    // what moved.
    if (!std::equal(position, position + 3, _listenerSent.position)) {
        std::copy(position, position + 3, _listenerSent.position);
        alListenerfv(AL_POSITION, position);
    }
    if (!std::equal(orientation, orientation + 6, _listenerSent.orientation)) {
        std::copy(orientation, orientation + 6, _listenerSent.orientation);
        alListenerfv(AL_ORIENTATION, orientation);
    }
    // Sent each frame because objects move. Other sources keep the position ApplySettings gave
    // them, which is relative to the listener.
    for (const AudioSource* source : _spatialSources) {
        if (!source->mixerSource()) continue;
        ALfloat at[3];
        ToMixerAxes(source->transform().position(), at);
        alSourcefv(source->mixerSource(), AL_POSITION, at);
    }
    // A real device is mixed by the OpenAL library itself, so only the memory mix is rendered
    // here, after the listener and sources are in place.
    if (_mixer->output == AudioOutput::Memory) {
        _mixer->Render(
            _mixer->FramesDue(_world.time().unscaledTime, _world.time().maximumDeltaTime));
    }
}

}  // namespace engine
