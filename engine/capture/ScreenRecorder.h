#pragma once
// Records what a window shows: frames handed over on the main thread are encoded on a worker
// thread, as H.264 in MP4 (VideoEncoder) or as numbered PNG files. No frame is ever dropped: when
// the worker falls behind, Submit waits for it, so a host that steps game time by one frame per
// recorded frame simply slows down (recording is not live play).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

struct RecordingSettings {
    // "FILE.mp4", or a directory ("DIR/", or one that exists) for frame_000001.png, ...
    std::filesystem::path target;
    int framesPerSecond = 30;  // 30 or 60
    // Size of the video; 0 x 0: the frames' own size (rounded down to even). PNG frames keep
    // the frames' own size.
    int width = 0, height = 0;
    int queuedFrames = 4;  // frames waiting for the worker before Submit waits (>= 1)
};

class ScreenRecorder {
public:
    // Checks the settings (InvalidArgumentError naming what is wrong: a frame rate other than 30
    // or 60, an odd or negative size, a target that is neither) and starts the worker. The file
    // is opened with the first frame.
    explicit ScreenRecorder(RecordingSettings settings);
    // Finishes the recording; errors are only logged here.
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // Hands one frame (RGBA8, rows top first) to the worker, taking `rgba`'s storage and leaving
    // a spare buffer in its place. Waits while `queuedFrames` frames are waiting. Throws the
    // worker's error (InvalidOperationError naming the file) once it has failed.
    void Submit(std::vector<std::uint8_t>& rgba, int width, int height);
    // Waits until every frame is written and closes the file; throws the worker's error. Later
    // submits are refused with InvalidOperationError.
    void Finish();

    [[nodiscard]] const RecordingSettings& settings() const noexcept { return _settings; }
    [[nodiscard]] bool writesPngs() const noexcept { return _pngs; }
    [[nodiscard]] std::int64_t framesSubmitted() const noexcept { return _submitted; }
    [[nodiscard]] std::int64_t framesWritten() const;
    // Times Submit had to wait for the worker.
    [[nodiscard]] std::int64_t waits() const noexcept { return _waits; }
    // The H.264 encoder in use ("" before the first frame, or for PNGs).
    [[nodiscard]] std::string encoderName() const;

private:
    struct Frame {
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
    };
    void Work();
    void RethrowFailure();

    RecordingSettings _settings;
    bool _pngs = false;
    std::int64_t _submitted = 0;
    std::int64_t _waits = 0;
    bool _finished = false;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Frame> _queue;
    std::vector<std::vector<std::uint8_t>> _spare;
    bool _closing = false;
    bool _workerDone = false;
    std::int64_t _written = 0;
    std::string _encoderName;
    std::exception_ptr _failure;
    std::thread _worker;
};

}  // namespace engine
