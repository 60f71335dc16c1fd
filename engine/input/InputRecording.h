#pragma once
// A recorded run of play: what it started from (the random seed and the stored settings), every
// frame's input exactly as the input system was given it (with the frame's length and screen
// size), a hash of the poses at the end of every frame, and what came of it. Replaying the
// input into the same build gives the same run frame for frame; the per-frame hashes find the
// first frame where another build goes its own way.
//
// The file is versioned text, one line per frame:
//
//   morvane-input 1
//   seed 42
//   setting PrototypeLevelIndex 3            (one per stored setting at the start)
//   frames
//   9a3c01f2 t0.016666668 s540x960           (pose hash; frame length and screen when changed)
//   51d0e77a d1,270.5,300 k71 c97            (pointer down/move/up: d m u id,x,y; key down/up:
//                                            k K and the key; a typed character: c code point)
//   end 2 00c0ffee00c0ffee 1                 (frames, final pose hash, outcome lines that follow)
//   outcome level 1 Level01 won in 540 frames
//
// Numbers are written so that they read back bit for bit.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/input/InputSystem.h"

namespace engine {

struct RecordedFrame {
    float delta = 0;     // unscaled seconds the host gave the frame
    IVec2 screen{0, 0};  // screen pixels during the frame
    std::vector<InputEvent> events;
    std::uint32_t poseHash = 0;  // FoldPoseHash(HashPoses(world)) at the end of the frame
};

struct InputRecording {
    static constexpr int kVersion = 1;

    std::uint64_t seed = 0;
    std::vector<std::pair<std::string, std::int32_t>> settings;  // stored settings at the start
    std::vector<RecordedFrame> frames;
    std::uint64_t finalPoseHash = 0;
    std::vector<std::string> outcome;  // the program's own summary (level results, ...)
};

// A hash of the activity and local pose of every object of the active scene, depth first: two
// runs that agree on it stand in the same place. The persistent scene is left out: it holds the
// host's and services' own objects (a window's immediate-mode GUI), which differ between a
// window and a headless run of the same play.
[[nodiscard]] std::uint64_t HashPoses(World& world);
[[nodiscard]] constexpr std::uint32_t FoldPoseHash(std::uint64_t hash) noexcept {
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// Writes a recording a piece at a time, so that what has been recorded is on disk while the run
// goes on: the header, then a line per frame, then the end. Call them in that order.
class InputRecordingWriter {
public:
    explicit InputRecordingWriter(std::ostream& out) : _out(out) {}
    void WriteHeader(std::uint64_t seed,
                     const std::vector<std::pair<std::string, std::int32_t>>& settings);
    void WriteFrame(const RecordedFrame& frame);
    void WriteEnd(std::uint64_t finalPoseHash, const std::vector<std::string>& outcome);

private:
    std::ostream& _out;
    std::int64_t _frames = 0;
    float _delta = 0;
    IVec2 _screen{0, 0};
};

// The whole recording at once (tests, tools).
void WriteInputRecording(std::ostream& out, const InputRecording& recording);

// Reads a recording. A file that is not one, of another version, damaged or cut short throws
// InvalidArgumentError naming `name`, the line and what was wrong there.
[[nodiscard]] InputRecording ReadInputRecording(std::istream& in, std::string_view name);
// The same from a file; InvalidArgumentError also when it cannot be opened.
[[nodiscard]] InputRecording LoadInputRecording(const std::filesystem::path& path);

}  // namespace engine
