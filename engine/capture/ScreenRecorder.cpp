/*
 * Passes frames from the submitting thread to one worker thread, which writes them as numbered
 * PNGs or feeds them to a VideoEncoder. Submit pushes onto a bounded queue, Work pops from it, and
 * used pixel buffers return through the spare list. One mutex guards this shared state, and one
 * condition variable signals both directions. A worker error is stored, then rethrown by Submit or
 * Finish.
 */
#include "engine/capture/ScreenRecorder.h"

#include <stb_image_write.h>

#include <cstdio>
#include <memory>

#include "engine/capture/VideoEncoder.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// A trailing slash counts even when nothing exists there yet. The error-code overload makes a
// missing path answer false instead of throwing.
bool NamesDirectory(const std::filesystem::path& target) {
    const std::string text = target.string();
    std::error_code error;
    return (!text.empty() && text.back() == '/') || std::filesystem::is_directory(target, error);
}

int EvenDown(int value) {
    return value - value % 2;
}

}  // namespace

ScreenRecorder::ScreenRecorder(RecordingSettings settings) : _settings(std::move(settings)) {
    const std::string target = _settings.target.string();
    if (target.empty()) throw InvalidArgumentError("recording: no file or directory to record to");
    if (_settings.framesPerSecond != 30 && _settings.framesPerSecond != 60) {
        throw InvalidArgumentError(Str("recording '", target, "': ", _settings.framesPerSecond,
                                       " frames per second; record at 30 or 60"));
    }
    // Zero stands for the first frame's size, so it must be given for both sides or neither: 0 x
    // 720 is refused.
    if (_settings.width < 0 || _settings.height < 0 || _settings.width % 2 ||
        _settings.height % 2 || (_settings.width == 0) != (_settings.height == 0)) {
        throw InvalidArgumentError(
            Str("recording '", target, "': ", _settings.width, " x ", _settings.height,
                " is not a video size (both sides even, or 0 x 0 for the window's)"));
    }
    if (_settings.queuedFrames < 1)
        throw InvalidArgumentError("recording: queuedFrames must be at least 1");
    _pngs = NamesDirectory(_settings.target);
    if (_pngs) {
        std::error_code error;
        std::filesystem::create_directories(_settings.target, error);
        if (error)
            throw InvalidArgumentError(
                Str("recording '", target, "': cannot make the directory: ", error.message()));
    } else if (_settings.target.extension() != ".mp4") {
        throw InvalidArgumentError(
            Str("recording '", target,
                "': name a .mp4 file, or a directory (ending in /) for PNG frames"));
    }
    // Started last, so a refused setting throws before there is a thread to join.
    _worker = std::thread([this] { Work(); });
}

ScreenRecorder::~ScreenRecorder() {
    try {
        Finish();
    } catch (const std::exception& error) {
        LogError(error.what());
    }
}

void ScreenRecorder::RethrowFailure() {
    if (_failure) std::rethrow_exception(_failure);
}

// The checks come before the swap, so a refused frame stays with the caller. Afterwards `rgba`
// holds an old buffer with stale pixels, or nothing while no spare exists.
void ScreenRecorder::Submit(std::vector<std::uint8_t>& rgba, int width, int height) {
    if (_finished)
        throw InvalidOperationError(
            Str("recording '", _settings.target.string(), "': already finished"));
    if (width < 2 || height < 2 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw InvalidArgumentError(Str("recording '", _settings.target.string(), "': a frame of ",
                                       width, " x ", height, " needs ", width * height * 4,
                                       " bytes, got ", rgba.size()));
    }
    std::unique_lock lock(_mutex);
    if (_queue.size() >= static_cast<std::size_t>(_settings.queuedFrames) && !_failure) {
        ++_waits;
        // With queuedFrames at 4, a fifth frame waits until the worker takes one and 3 remain; the
        // frame being written no longer counts. A failure ends the wait too, since the worker has
        // then stopped taking frames.
        _changed.wait(lock, [&] {
            return _queue.size() < static_cast<std::size_t>(_settings.queuedFrames) || _failure;
        });
    }
    RethrowFailure();
    Frame frame;
    frame.rgba.swap(rgba);
    frame.width = width;
    frame.height = height;
    _queue.push_back(std::move(frame));
    if (!_spare.empty()) {
        rgba.swap(_spare.back());
        _spare.pop_back();
    }
    ++_submitted;
    lock.unlock();
    _changed.notify_all();
}

// Only the first call does work or throws, so the destructor adds nothing after an explicit
// Finish. Joining also waits for Work's local encoder to be destroyed, which closes the file.
void ScreenRecorder::Finish() {
    if (_finished) return;
    _finished = true;
    {
        std::lock_guard lock(_mutex);
        // Set under the mutex so the worker cannot miss it between testing its condition and going
        // to sleep.
        _closing = true;
    }
    _changed.notify_all();
    if (_worker.joinable()) _worker.join();
    RethrowFailure();
}

std::int64_t ScreenRecorder::framesWritten() const {
    std::lock_guard lock(_mutex);
    return _written;
}

std::string ScreenRecorder::encoderName() const {
    std::lock_guard lock(_mutex);
    return _encoderName;
}

void ScreenRecorder::Work() {
    std::unique_ptr<VideoEncoder> encoder;
    try {
        for (;;) {
            Frame frame;
            {
                std::unique_lock lock(_mutex);
                _changed.wait(lock, [&] { return !_queue.empty() || _closing; });
                // Closing alone does not end the loop: frames still queued are written first.
                if (_queue.empty()) break;
                frame = std::move(_queue.front());
                _queue.pop_front();
            }
            _changed.notify_all();
            // Read without the lock, as only this thread changes the count.
            const std::int64_t index = _written + 1;
            if (_pngs) {
                char name[32];
                std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(index));
                const std::filesystem::path file = _settings.target / name;
                if (!stbi_write_png(file.string().c_str(), frame.width, frame.height, 4,
                                    frame.rgba.data(), frame.width * 4)) {
                    throw InvalidOperationError(
                        Str("recording: cannot write '", file.string(), "'"));
                }
            } else {
                if (!encoder) {
                    VideoSettings video;
                    // The first frame fixes the video size: 1281 x 721 gives 1280 x 720, and later
                    // frames are scaled to it.
                    video.width = _settings.width ? _settings.width : EvenDown(frame.width);
                    video.height = _settings.height ? _settings.height : EvenDown(frame.height);
                    video.framesPerSecond = _settings.framesPerSecond;
                    encoder = std::make_unique<VideoEncoder>(_settings.target, video);
                    std::lock_guard lock(_mutex);
                    _encoderName = encoder->encoderName();
                }
                encoder->Write(frame.rgba.data(), frame.width, frame.height);
            }
            std::lock_guard lock(_mutex);
            ++_written;
            _spare.push_back(std::move(frame.rgba));
        }
        // Called here so that an error while finishing is stored below; the encoder's destructor
        // would only log it.
        if (encoder) encoder->Finish();
    } catch (...) {
        // An exception leaving a thread function would end the program, so it is kept for the
        // submitting thread.
        std::lock_guard lock(_mutex);
        _failure = std::current_exception();
        _queue.clear();
    }
    _changed.notify_all();
}

}  // namespace engine
