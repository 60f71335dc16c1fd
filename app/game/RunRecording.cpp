/*
 * Records a run's seed, stored settings, input and completed levels, and plays such a recording
 * back to check that it gives the same result. The recording side starts in its constructor and
 * needs Finish() to write the closing level lines. The replay side first sets up a temporary data
 * directory with the recorded settings, then the caller makes the session and host from its
 * options, and Play() feeds the frames through and compares the level lines at the end.
 */
#include "app/game/RunRecording.h"

#include <cstdio>
#include <random>

#include "app/game/GameSession.h"
#include "app/game/LevelResults.h"
#include "engine/assets/StoredSettings.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputReplay.h"
#include "engine/input/Screen.h"

namespace game {

RunRecording::RunRecording(GameSession& session, const engine::HostOptions& options)
    : _session(session), _path(options.recordInputPath) {
    if (_path.empty()) return;
    // Without a given seed a fresh one is drawn; it goes into the recording as well as the
    // generator, so a replay can repeat the same random numbers.
    const std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
    // Asking for LevelResults now makes it start counting frames here; first asked for in
    // Finish(), it would have missed the levels already completed.
    engine::World& world = session.world();
    (void)world.System<LevelResults>();
    engine::StoredSettings::Flush();
    world.System<engine::InputRecorder>().Start(_path, seed, engine::StoredSettings::GetAll());
    engine::Random::Seed(seed);
}

void RunRecording::Finish() {
    if (_path.empty()) return;
    engine::World& world = _session.world();
    engine::InputRecorder& recorder = world.System<engine::InputRecorder>();
    recorder.Finish(world.System<LevelResults>().Lines());
    std::printf("recorded %lld frames and %zu levels to %s\n",
                static_cast<long long>(recorder.framesRecorded()),
                world.System<LevelResults>().completed().size(), _path.c_str());
}

// The recording loads before the body runs, so a damaged file throws before a directory is made or
// the stored settings are redirected.
Replay::Replay(const engine::HostOptions& options)
    : _options(options), _recording(engine::LoadInputRecording(options.replayPath)) {
    std::random_device device;
    _dataDirectory =
        std::filesystem::temp_directory_path() /
        ("morvane-replay-" + std::to_string(device()) + "-" + std::to_string(device()));
    std::filesystem::create_directories(_dataDirectory);
    _options.dataDirectory = _dataDirectory.string();
    _options.fresh = false;
    _options.seed = _recording.seed;
    _options.autoplay = false;
    engine::StoredSettings::SetDataDirectory(_dataDirectory);
    for (const auto& [key, value] : _recording.settings) engine::StoredSettings::SetInt(key, value);
    engine::StoredSettings::Flush();
    // The scene is laid out for the screen it loads on: the recorded one (a window sets its own).
    if (!_recording.frames.empty()) {
        engine::Screen::SetSize(_recording.frames.front().screen.x,
                                _recording.frames.front().screen.y);
    }
}

// The settings store is closed before its directory is deleted. The error code overload keeps a
// failed delete from throwing out of the destructor.
Replay::~Replay() {
    engine::StoredSettings::Close();
    std::error_code ignored;
    std::filesystem::remove_all(_dataDirectory, ignored);
}

// A recording without frames has no screen size to take, so the default window settings stand.
engine::WindowHostSettings Replay::windowSettings() const {
    engine::WindowHostSettings settings;
    if (!_recording.frames.empty()) {
        settings.phoneWidth = _recording.frames.front().screen.x;
        settings.phoneHeight = _recording.frames.front().screen.y;
        settings.displayFraction = 1.f;
    }
    return settings;
}

int Replay::Play(GameSession& session, const Host& host) {
    engine::World& world = session.world();
    // Made before the first replayed frame, so level frames are counted from the start as they
    // were while recording.
    LevelResults& results = world.System<LevelResults>();
    engine::InputReplay& replay = world.System<engine::InputReplay>();
    // The count is taken now because the recording is moved into the replay below, which also
    // means Play() can run only once per object.
    const std::size_t frames = _recording.frames.size();
    if (!host.followScreen && frames > 0 &&
        _recording.frames.front().screen !=
            engine::IVec2(engine::Screen::width(), engine::Screen::height())) {
        std::fprintf(stderr,
                     "morvane: the window is %d x %d, the recording's screen was %d x %d: pointer "
                     "positions are scaled\n",
                     engine::Screen::width(), engine::Screen::height(),
                     _recording.frames.front().screen.x, _recording.frames.front().screen.y);
    }
    host.install(replay.Start(std::move(_recording), host.followScreen));
    engine::Random::Seed(*_options.seed);
    std::size_t reported = 0;
    // A first different frame of 0 means no difference so far; any other value ends the loop and
    // leaves the verdict to Compare().
    while (!replay.finished() && replay.firstDifferentFrame() == 0) {
        if (!host.runFrame(replay.nextDelta())) {
            std::printf("replay: stopped after %lld of %zu frames: the window was closed\n",
                        static_cast<long long>(replay.framesPlayed()), frames);
            return 0;
        }
        // Carries on from the last level printed: with 2 results and one reported, only the second
        // is printed.
        for (; reported < results.completed().size(); ++reported) {
            const auto& r = results.completed()[reported];
            std::printf("[replay] level %d (%s) complete at frame %lld of %zu\n", r.number,
                        r.name.c_str(), static_cast<long long>(r.frame), frames);
            std::fflush(stdout);
        }
    }
    const std::vector<std::string> differences = replay.Compare(results.Lines());
    if (differences.empty()) {
        std::printf("replay: %zu frames and %zu levels match the recording %s\n", frames,
                    results.completed().size(), _options.replayPath.c_str());
        return 0;
    }
    std::fprintf(
        stderr,
        "morvane: the replay of %s does not match the recording (another build, or other data):\n",
        _options.replayPath.c_str());
    for (const std::string& line : differences) std::fprintf(stderr, "  %s\n", line.c_str());
    return 1;
}

}  // namespace game
