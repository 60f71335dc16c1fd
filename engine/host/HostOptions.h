#pragma once
// Command-line options shared by every host (window or headless).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Screen.h"

namespace engine {

struct HostOptions {
    bool help = false;  // --help or -h: print HostUsage() and run nothing
    bool headless = false;
    bool autoplay = false;
    int frameBudget = -1;  // frames to run, -1: until the game ends
    int levelBudget = -1;  // levels to play (autoplay), -1: every level once
    std::optional<std::uint64_t> seed;
    std::string dataDirectory;  // "" : the default (option, then MORVANE_DATA_DIR, then XDG)
    bool fresh = false;         // start without stored progress
    std::string screenshotPath;
    bool capture = false;  // draw the capture cursor (a hand) over the game
    // Recording of what the window shows: "FILE.mp4" (H.264) or "DIR/" (numbered PNGs); "" none.
    std::string recordPath;
    int recordFramesPerSecond = 30;         // 30 or 60, of game time
    int recordWidth = 0, recordHeight = 0;  // 0 x 0: the window's size
    float fixedDelta = 1.f / 60.f;          // headless frame length in seconds
    std::string
        recordInputPath;     // write the run's input to this file (engine/input/InputRecorder.h)
    std::string replayPath;  // play a recorded run back instead of taking input
    std::string scene;       // scene of the build list to open by name; "": the first
    int page = 0;            // first page to show, in scenes that have pages (from 1; 0: the first)
    std::string gl;          // the window's OpenGL: "core33", "es3" or "" (GlWindowSettings::api)
    std::string editLevel;   // open the level editor on this level (a name in Levels/); "": play
    // The window's exact size in pixels (headless: the screen's); 0 x 0: a phone's, fitted to
    // the display.
    int windowWidth = 0, windowHeight = 0;
    ScreenInsets safeInsets;        // covered screen edges (Screen::SetSafeInsets); none by default
    std::vector<std::string> rest;  // arguments no host option claimed
};

// Parses --help (-h), --headless, --autoplay, --frames N, --levels N, --seed N, --data-dir DIR,
// --fresh, --screenshot FILE, --capture, --record FILE.mp4|DIR/, --record-fps 30|60,
// --record-size WxH, --delta SECONDS, --record-input FILE, --replay FILE, --scene NAME, --page N,
// --gl core33|es3, --edit LEVEL, --window WxH, --safe-insets TOP,RIGHT,BOTTOM,LEFT (pixels).
// Unknown options starting with "--" are kept in `rest`.
// InvalidArgumentError names the option whose value is missing or malformed.
[[nodiscard]] HostOptions ParseHostOptions(const std::vector<std::string>& arguments);
// Every option with what it does, one per line.
[[nodiscard]] std::string HostUsage();
// Gives the Screen the safe insets the options name (when any is above 0), and, for a headless
// run with --window, its size; what the options leave out stays as it is.
void ApplyScreenOptions(const HostOptions& options);

}  // namespace engine
