#pragma once
// Recording a game run to a file and replaying it (--record-input FILE, --replay FILE), on the
// engine's input recorder and replay.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/host/HostOptions.h"
#include "engine/host/WindowHost.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputSource.h"

namespace game {

class GameSession;

// Records the session's run from now on when the options name a file: the seed (the one given,
// else a fresh one; the shared random generator takes it now), the stored settings, every
// frame's input and, at Finish, the levels completed. Does nothing without --record-input.
class RunRecording {
public:
    RunRecording(GameSession& session, const engine::HostOptions& options);
    // Writes the end of the recording and says where it went.
    void Finish();

private:
    GameSession& _session;
    std::string _path;
};

// A replay of a recorded run, in a data directory of its own (so the player's progress and
// stores stay untouched) that starts with the recorded stored settings.
class Replay {
public:
    // Loads the recording: InvalidArgumentError names the line that is damaged.
    explicit Replay(const engine::HostOptions& options);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // The options to make the session and host with: the recorded seed, the replay's data
    // directory, no fresh start.
    [[nodiscard]] const engine::HostOptions& options() const noexcept { return _options; }
    // A window the size of the recorded screen (scaled down where the display is smaller).
    [[nodiscard]] engine::WindowHostSettings windowSettings() const;

    // How the replay reaches a host.
    struct Host {
        // Puts the replay's input source in place.
        std::function<void(std::unique_ptr<engine::InputSource>)> install;
        // Runs one frame of the given length; false when the run must stop (the window closed).
        std::function<bool(float)> runFrame;
        // The screen takes the recorded size (headless), rather than the window's.
        bool followScreen = true;
    };

    // Plays the recording on the session, one frame per recorded frame, stopping at the first
    // frame that differs; prints a line per level and the verdict. Returns 0 when the run
    // matched (or was stopped by closing the window), 1 otherwise.
    int Play(GameSession& session, const Host& host);

private:
    engine::HostOptions _options;
    engine::InputRecording _recording;
    std::filesystem::path _dataDirectory;
};

}  // namespace game
