#pragma once
// The audio system of a world: the mixer (OpenAL Soft), the listener, and the per-frame update
// of audio sources. Without an output device, or when asked for memory output (the default, so
// headless runs, tests and CI never need a device), the mix is rendered into memory each frame
// for the frame's unscaled length, so what would be heard can be measured. A run that nobody
// listens to asks for unheard output: nothing is mixed, and each playing source moves along its
// clip on the same clock instead, so it plays, loops, pauses and ends as it would be heard.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Fwd.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

enum class AudioOutput {
    Memory,   // rendered into memory each frame (deterministic, no device)
    Device,   // the system's default output device
    Unheard,  // not mixed: sources move along their clips on the clock (no mixer, nothing to read)
};

struct AudioMixer;

class AudioSystem final : public WorldSystem {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem() override;

    // The output new audio systems open (Memory unless changed). The windowed host asks for
    // Device at start-up and the headless game for Unheard (OpenFor); headless tests leave
    // Memory, to read the mix.
    static void SetDefaultOutput(AudioOutput output) noexcept;
    [[nodiscard]] static AudioOutput defaultOutput() noexcept;

    // The world's audio system, made now asking for `output` when it has none yet (the window
    // host asks for Device before any scene is built); an existing one is kept as it is.
    static AudioSystem& OpenFor(World& world, AudioOutput output);

    // What this system mixes into: Memory also when a device was asked for but none opened.
    [[nodiscard]] AudioOutput output() const noexcept;
    // False when not even the memory mixer could start: sources then stay silent and never play.
    [[nodiscard]] bool available() const noexcept;
    [[nodiscard]] int sampleRate() const noexcept;

    // Memory output: the samples mixed during the last frame, interleaved stereo in [-1, 1];
    // empty for device and unheard output and while the world is paused (which pauses the
    // device too).
    [[nodiscard]] std::span<const float> lastMix() const noexcept;
    // Why `clip` cannot be played (empty when it can): a mixer takes only mono or stereo clips at
    // a positive rate that are still loaded.
    [[nodiscard]] static std::string WhyUnplayable(const AudioClip& clip);
    // Root mean square of lastMix() (0 when empty).
    [[nodiscard]] float lastMixRms() const noexcept;
    // Clips whose samples the mixer holds a copy of.
    [[nodiscard]] std::size_t mixerClipCount() const noexcept;

    // --- Used by AudioSource and AudioListener ---
    // Makes this system's mixer the one that mixer calls reach; false when unavailable.
    bool Activate() noexcept;
    // The mixer's buffer for the clip, uploaded on first use; 0 (after an error in the log) for a
    // clip the mixer cannot take or one that was unloaded.
    [[nodiscard]] std::uint32_t BufferFor(const std::shared_ptr<AudioClip>& clip);
    // Every source with a mixer source, so a clip's buffer can be taken from them when it goes;
    // for unheard output, every source that has played, moved along the clock each frame.
    void AddSource(AudioSource& source);
    void RemoveSource(AudioSource& source);
    // Spatial sources follow their transforms every frame.
    void AddSpatialSource(AudioSource& source);
    void RemoveSpatialSource(AudioSource& source);
    // The listener the mix is heard from (the last one enabled); without one, the main camera;
    // without that, the world origin looking along +z.
    void SetListener(Transform* listener) noexcept;
    [[nodiscard]] Transform* listener() const noexcept;

private:
    void Step();
    // Deletes the buffers of clips that were unloaded or are held by nobody.
    void DropStaleBuffers();

    World& _world;
    std::unique_ptr<AudioMixer> _mixer;
    std::vector<AudioSource*> _sources;
    std::vector<AudioSource*> _spatialSources;
    std::uint64_t _releasedClipsSeen = 0;
    Handle<Transform> _listener;
    // What the mixer was last told of the listener (its defaults until then).
    struct ListenerPose {
        float position[3] = {0, 0, 0};
        float orientation[6] = {0, 0, -1, 0, 1, 0};
    } _listenerSent;
};

}  // namespace engine
