#pragma once
// Records a run of play to a file (see InputRecording.h): started before the first frame, it
// writes the header at once and a line at the end of every frame, so a run that ends early
// still leaves what it recorded; Finish writes the end. One per world.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/InputRecording.h"

namespace engine {

class InputRecorder final : public WorldSystem {
public:
    explicit InputRecorder(World& world);
    ~InputRecorder() override;

    // Starts recording into `path` (replaced). `seed` is the seed the run's random generator was
    // given; `settings` the stored settings the run starts from. InvalidOperationError when the
    // file cannot be written or a recording is already running.
    void Start(const std::filesystem::path& path, std::uint64_t seed,
               const std::vector<std::pair<std::string, std::int32_t>>& settings);
    // Writes the end: the poses now and the program's outcome lines; closes the file.
    // InvalidOperationError when nothing is being recorded or the file could not be written.
    void Finish(const std::vector<std::string>& outcome);

    [[nodiscard]] bool recording() const noexcept { return _file.is_open(); }
    [[nodiscard]] std::int64_t framesRecorded() const noexcept { return _frames; }

private:
    void EndFrame();

    World& _world;
    std::filesystem::path _path;
    std::ofstream _file;
    std::optional<InputRecordingWriter> _writer;
    RecordedFrame _frame;
    bool _inFrame = false;
    std::int64_t _frames = 0;
};

}  // namespace engine
