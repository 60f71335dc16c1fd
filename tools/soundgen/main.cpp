// The game's sound clips, made by a small deterministic synthesiser (sine and triangle tones,
// seeded noise bursts, attack-decay envelopes, pitch glides and a chord loop), written as 16-bit
// mono WAV files. The same build always writes the same bytes.
// Usage: soundgen DIR           writes the clips under DIR (assets/Resources/Sounds)
//        soundgen --check DIR   exits 1 naming each clip under DIR that differs or is missing
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/ResourceDecoders.h"

namespace {

constexpr int kRate = 24000;
constexpr double kTau = 2 * std::numbers::pi;

// A mono buffer of floats in [-1, 1] that voices are added into.
class Track {
public:
    explicit Track(double seconds) : _samples(static_cast<std::size_t>(seconds * kRate)) {}
    [[nodiscard]] std::size_t size() const noexcept { return _samples.size(); }
    // Adds `voice(t)` (t in seconds from `start`) over `length` seconds, wrapping past the end so
    // a loop's tail rings into its head.
    void Add(double start, double length, const std::function<double(double)>& voice) {
        const auto first = static_cast<std::size_t>(start * kRate);
        const auto count = static_cast<std::size_t>(length * kRate);
        for (std::size_t i = 0; i < count; ++i) {
            _samples[(first + i) % _samples.size()] +=
                static_cast<float>(voice(static_cast<double>(i) / kRate));
        }
    }
    // Scaled so the loudest sample sits at `peak` of full scale, as 16-bit samples.
    [[nodiscard]] std::vector<std::int16_t> Render(double peak) const {
        float loudest = 1e-9f;
        for (const float s : _samples) loudest = std::max(loudest, std::abs(s));
        std::vector<std::int16_t> out(_samples.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<std::int16_t>(std::lround(_samples[i] / loudest * peak * 32767));
        }
        return out;
    }

private:
    std::vector<float> _samples;
};

double Note(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// Rises over `attack` seconds, then decays exponentially with time constant `decay`.
double Envelope(double t, double attack, double decay) {
    return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

double Sine(double frequency, double t) {
    return std::sin(kTau * frequency * t);
}

double Triangle(double frequency, double t) {
    const double phase = std::fmod(frequency * t, 1.0);
    return 4 * std::abs(phase - 0.5) - 1;
}

// Seeded white noise (xorshift), so every run writes the same clip.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : _state(seed) {}
    double operator()() {
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return static_cast<double>(_state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t _state;
};

// Picking a piece up: a short rising blip.
std::vector<std::int16_t> Pick() {
    Track track(0.09);
    track.Add(0, 0.09, [](double t) {
        const double frequency = Note(3) + 2400 * t;  // C5 gliding up
        return Envelope(t, 0.004, 0.025) * Sine(frequency, t);
    });
    return track.Render(0.6);
}

// A drop that fits: a low knock with a click of noise on top.
std::vector<std::int16_t> Snap() {
    Track track(0.16);
    Noise noise(7);
    track.Add(0, 0.16, [](double t) {
        return Envelope(t, 0.002, 0.045) * Sine(Note(-17) * (1 - 0.6 * t), t);
    });
    track.Add(0, 0.03, [&noise](double t) { return 0.5 * Envelope(t, 0.001, 0.006) * noise(); });
    track.Add(0.012, 0.12,
              [](double t) { return 0.35 * Envelope(t, 0.002, 0.04) * Sine(Note(7), t); });
    return track.Render(0.7);
}

// A drop that glides back: a soft falling sweep.
std::vector<std::int16_t> Back() {
    Track track(0.26);
    track.Add(0, 0.26, [](double t) {
        // Phase of a sweep from 660 Hz down to 220 Hz.
        const double phase = 660 * t - 0.5 * (440 / 0.26) * t * t;
        return Envelope(t, 0.01, 0.09) * Triangle(1, phase);
    });
    return track.Render(0.45);
}

// A walker reaching its goal: a bright two-note chime.
std::vector<std::int16_t> Arrive() {
    Track track(0.45);
    for (const auto& [start, note] : {std::pair{0.0, 10}, std::pair{0.08, 15}}) {
        track.Add(start, 0.45 - start, [n = note](double t) {
            return Envelope(t, 0.003, 0.12) * (Sine(Note(n), t) + 0.3 * Sine(2 * Note(n), t));
        });
    }
    return track.Render(0.55);
}

// The level complete: a rising major arpeggio and a held chord, with a shimmer of noise.
std::vector<std::int16_t> Complete() {
    Track track(1.4);
    const int notes[] = {3, 7, 10, 15};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) {
        const double start = 0.1 * i;
        track.Add(start, 1.4 - start, [n = notes[i]](double t) {
            return Envelope(t, 0.005, 0.35) * (Triangle(Note(n), t) + 0.4 * Sine(2 * Note(n), t));
        });
    }
    Noise noise(11);
    track.Add(0.3, 0.5, [&noise](double t) { return 0.06 * Envelope(t, 0.05, 0.12) * noise(); });
    return track.Render(0.6);
}

// A gentle chord loop: one chord a bar, soft triangle pads over a sine bass, two seconds a bar;
// the tails wrap around so the loop joins without a click.
std::vector<std::int16_t> ChordLoop(const std::vector<std::vector<int>>& chords, int bassOffset) {
    const double bar = 2.0;
    Track track(bar * static_cast<double>(chords.size()));
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const double start = bar * static_cast<double>(c);
        for (const int note : chords[c]) {
            track.Add(start, bar * 1.5, [note](double t) {
                return 0.3 * Envelope(t, 0.25, 0.9) *
                       (Triangle(Note(note), t) + 0.5 * Sine(Note(note + 12), t));
            });
        }
        const int bass = chords[c].front() - 12 + bassOffset;
        for (const double beat : {0.0, 1.0}) {
            track.Add(start + beat, 0.9, [bass](double t) {
                return 0.5 * Envelope(t, 0.01, 0.3) * Sine(Note(bass), t);
            });
        }
        // A quiet bell on the off-beat, the chord's top note an octave up.
        track.Add(start + 1.5, 0.6, [top = chords[c].back() + 12](double t) {
            return 0.12 * Envelope(t, 0.005, 0.2) * Sine(Note(top), t);
        });
    }
    return track.Render(0.5);
}

struct ClipFile {
    const char* path;  // under the sound folder, without ".wav"
    std::vector<std::int16_t> samples;
};

std::vector<ClipFile> Clips() {
    // Semitones from A4: C4 = -9, F3 = -16, G3 = -14, A3 = -12, D4 = -7.
    return {
        {"Se/Pick", Pick()},
        {"Se/Snap", Snap()},
        {"Se/Back", Back()},
        {"Se/Arrive", Arrive()},
        {"Se/Complete", Complete()},
        // I - vi - IV - V in C, and ii - V - I - IV in F, for alternate levels.
        {"Bgm/LoopA", ChordLoop({{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}}, 0)},
        {"Bgm/LoopB", ChordLoop({{-14, -11, -7}, {-9, -5, -2}, {-16, -12, -9}, {-11, -7, -4}}, 0)},
    };
}

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: soundgen DIR | soundgen --check DIR\n");
        return 2;
    }
    const std::filesystem::path directory = argv[argc - 1];
    int differing = 0;
    for (const ClipFile& clip : Clips()) {
        const std::filesystem::path file = directory / (std::string(clip.path) + ".wav");
        const std::string bytes = engine::EncodeWav(1, kRate, clip.samples);
        if (check) {
            if (!std::filesystem::exists(file) || Read(file) != bytes) {
                std::fprintf(stderr, "soundgen: %s is not what soundgen makes; run soundgen %s\n",
                             file.c_str(), directory.c_str());
                ++differing;
            }
            continue;
        }
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        std::printf("%s: %.2f s\n", file.c_str(), static_cast<double>(clip.samples.size()) / kRate);
    }
    return differing ? 1 : 0;
}
