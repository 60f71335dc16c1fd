/*
 * Turns the command line into a HostOptions in one pass from left to right and throws on the first
 * value it can't accept. The number, size and insets parsers get the option's name only to put it
 * in that error. When an option is repeated, the later value overwrites the earlier one. Parsing
 * leaves the Screen alone; ApplyScreenOptions is a separate step that the hosts call once they are
 * ready for it.
 */
#include "engine/host/HostOptions.h"

#include <charconv>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/input/Screen.h"

namespace engine {
namespace {

template <class T>
T ParseNumber(const std::string& option, const std::string& text) {
    // from_chars skips no leading blanks and takes no plus sign, so " 5" and "+5" fail, as do
    // empty text and a value too large for T. With an unsigned T a minus sign fails too.
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses text left over after a good number: "12x" parses as 12 but stops
    // before the x.
    if (error != std::errc{} || end != text.data() + text.size()) {
        throw InvalidArgumentError(Str("option ", option, ": '", text, "' is not a valid number"));
    }
    return value;
}

struct Size {
    int width, height;
};

// "WIDTHxHEIGHT", as --record-size and --window take it.
Size ParseSize(const std::string& option, const std::string& text) {
    // Splits at the first x: "1080x1920" gives 1080 and 1920, while "1x2x3" fails because "2x3" is
    // no number. Ranges are left to the callers, since "-5x10" gets through here.
    const std::size_t x = text.find('x');
    if (x == std::string::npos)
        throw InvalidArgumentError(Str("option ", option, ": '", text, "' is not WIDTHxHEIGHT"));
    return {ParseNumber<int>(option, text.substr(0, x)),
            ParseNumber<int>(option, text.substr(x + 1))};
}

// "TOP,RIGHT,BOTTOM,LEFT" in whole pixels, each at least 0 (the order of a box's edges in CSS).
ScreenInsets ParseInsets(const std::string& option, const std::string& text) {
    float sides[4];
    std::size_t start = 0;
    for (std::size_t side = 0; side < 4; ++side) {
        // The fourth side takes all the remaining text. In "1,2,3,4,5" it gets "4,5", which
        // ParseNumber refuses, so extra values are caught without a check of their own.
        const std::size_t comma = side < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos)
            throw InvalidArgumentError(
                Str("option ", option, ": '", text, "' is not TOP,RIGHT,BOTTOM,LEFT"));
        const int pixels = ParseNumber<int>(option, text.substr(start, comma - start));
        if (pixels < 0)
            throw InvalidArgumentError(
                Str("option ", option, ": '", text, "': insets must not be negative"));
        sides[side] = static_cast<float>(pixels);
        start = comma + 1;
    }
    // The text goes clockwise from the top but the struct has its own order, so the indices cross
    // over: "10,20,30,40" gives top 10, bottom 30, left 40 and right 20.
    return {.top = sides[0], .bottom = sides[2], .left = sides[3], .right = sides[1]};
}

}  // namespace

HostOptions ParseHostOptions(const std::vector<std::string>& arguments) {
    HostOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Moves i onto the value, so the loop does not read it again as an option; call it once
        // per option, as a second call would take a further argument. It accepts whatever comes
        // next, even text that looks like an option: "--record --fresh" records to "--fresh". arg
        // is bound to the option's own element, so it still names the option after i has moved.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw InvalidArgumentError(Str("option ", arg, " needs a value"));
            return arguments[++i];
        };
        // Only sets the flag and carries on, so a malformed option after --help still throws.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--autoplay") {
            options.autoplay = true;
        } else if (arg == "--fresh") {
            options.fresh = true;
        } else if (arg == "--frames") {
            options.frameBudget = ParseNumber<int>(arg, value());
            // The default of -1 means no limit and can't be typed in; leaving the option out is
            // the way to get it. 0 is accepted as a real budget.
            if (options.frameBudget < 0)
                throw InvalidArgumentError("option --frames: must not be negative");
        } else if (arg == "--levels") {
            options.levelBudget = ParseNumber<int>(arg, value());
            if (options.levelBudget < 0)
                throw InvalidArgumentError("option --levels: must not be negative");
        } else if (arg == "--seed") {
            // The optional keeps a seed of 0 apart from no seed at all.
            options.seed = ParseNumber<std::uint64_t>(arg, value());
        } else if (arg == "--data-dir") {
            options.dataDirectory = value();
            // An empty one would silently mean the player's own profile.
            if (options.dataDirectory.empty())
                throw InvalidArgumentError("option --data-dir: the directory must not be empty");
        } else if (arg == "--capture") {
            options.capture = true;
        } else if (arg == "--record") {
            options.recordPath = value();
        } else if (arg == "--record-fps") {
            options.recordFramesPerSecond = ParseNumber<int>(arg, value());
            if (options.recordFramesPerSecond != 30 && options.recordFramesPerSecond != 60) {
                throw InvalidArgumentError(
                    "option --record-fps: record at 30 or 60 frames per second");
            }
        } else if (arg == "--record-size") {
            const std::string& text = value();
            const Size size = ParseSize(arg, text);
            options.recordWidth = size.width;
            options.recordHeight = size.height;
            // The lower bound also refuses zero and negative sides, so the 0 x 0 that stands for
            // the window's size comes only from leaving the option out.
            if (options.recordWidth < 2 || options.recordHeight < 2 || options.recordWidth % 2 ||
                options.recordHeight % 2) {
                throw InvalidArgumentError(Str("option --record-size: ", text,
                                               ": both sides must be even and at least 2"));
            }
        } else if (arg == "--record-input") {
            options.recordInputPath = value();
        } else if (arg == "--replay") {
            options.replayPath = value();
        } else if (arg == "--scene") {
            options.scene = value();
        } else if (arg == "--edit") {
            options.editLevel = value();
            // An empty name is the field's way of saying normal play, so it can't pass as a level.
            if (options.editLevel.empty())
                throw InvalidArgumentError("option --edit: name the level to edit (LevelNN)");
        } else if (arg == "--page") {
            options.page = ParseNumber<int>(arg, value());
            // 0 is kept for a page that was not given.
            if (options.page < 1) throw InvalidArgumentError("option --page: pages count from 1");
        } else if (arg == "--gl") {
            options.gl = value();
            if (options.gl != "core33" && options.gl != "es3") {
                throw InvalidArgumentError(
                    Str("option --gl: '", options.gl, "' is neither core33 nor es3"));
            }
        } else if (arg == "--window") {
            const std::string& text = value();
            const Size size = ParseSize(arg, text);
            // Hosts read a width above 0 as a sign that --window was given, so both sides have to
            // be positive here.
            if (size.width < 1 || size.height < 1)
                throw InvalidArgumentError(
                    Str("option --window: ", text, ": both sides must be at least 1"));
            options.windowWidth = size.width;
            options.windowHeight = size.height;
        } else if (arg == "--safe-insets") {
            options.safeInsets = ParseInsets(arg, value());
        } else if (arg == "--screenshot") {
            options.screenshotPath = value();
        } else if (arg == "--delta") {
            const std::string& text = value();
            try {
                std::size_t used = 0;
                // stof stops quietly at the first character it can't use, and the count shows
                // that: for "0.02s" it is 4 out of 5.
                options.fixedDelta = std::stof(text, &used);
                // Written as not greater than 0, so that NaN fails along with zero and negatives.
                // Infinity passes that test and is left to isfinite.
                if (used != text.size() || !(options.fixedDelta > 0) ||
                    !std::isfinite(options.fixedDelta)) {
                    // Caught by the handler just below, so these cases end in the same message as
                    // the exceptions stof throws itself.
                    throw std::invalid_argument(text);
                }
            } catch (const std::exception&) {
                throw InvalidArgumentError(
                    Str("option --delta: '", text, "' is not a positive number of seconds"));
            }
        } else {
            // An unknown option's value lands here as well, as the next entry, unless it spells an
            // option known above; then it is parsed as that option.
            options.rest.push_back(arg);
        }
    }
    return options;
}

// Plain text that nothing ties to the parser: a new option has to be added here, to the chain in
// ParseHostOptions and to the list in the header.
std::string HostUsage() {
    return "options:\n"
           "  --help, -h               print these options and exit\n"
           "  --headless               no window, GPU or audio device; fixed frame length\n"
           "  --autoplay               the bot plays the levels with scripted pointer input\n"
           "  --frames N               stop after N frames\n"
           "  --levels N               stop after N levels (autoplay; default: every level once)\n"
           "  --seed N                 seed of the shared random generator\n"
           "  --data-dir DIR           where stored progress and logs live (also "
           "MORVANE_DATA_DIR;\n"
           "                           default $XDG_DATA_HOME/morvane-puzzle)\n"
           "  --fresh                  start without stored progress\n"
           "  --screenshot FILE.png    write the last frame to a PNG (needs a window)\n"
           "  --delta SECONDS          headless frame length (default 1/60)\n"
           "  --capture                draw the capture cursor over everything\n"
           "  --record FILE.mp4|DIR/   record what the window shows (needs a window)\n"
           "  --record-fps 30|60       frames per second of game time in the recording (default "
           "30)\n"
           "  --record-size WxH        size of the video (even sides; default the window's)\n"
           "  --record-input FILE      record the run's input to FILE\n"
           "  --replay FILE            play a recorded run back and check that it ends the same\n"
           "  --scene NAME             open another scene of the build list (showcase)\n"
           "  --page N                 the showcase page to start on (from 1)\n"
           "  --gl core33|es3          the OpenGL context: 3.3 core or ES 3.0 (also MORVANE_GL)\n"
           "  --edit LEVEL             open the level editor on LEVEL (a shipped name or a new "
           "one)\n"
           "  --window WxH             the window's size in pixels (headless: the screen's);\n"
           "                           default a phone's, fitted to the display\n"
           "  --safe-insets T,R,B,L    pixels of the screen's edges a notch or home bar covers\n"
           "                           (top, right, bottom, left); the UI keeps clear of them\n"
           "assets: $MORVANE_ASSETS, else share/morvane-puzzle/assets above the program or assets/ "
           "beside it,\n"
           "else the source tree's\n";
}

void ApplyScreenOptions(const HostOptions& options) {
    // With a window the size comes from the drawable instead, so --window acts here only for a
    // headless run. Testing the width is enough, because the parser sets both sides together.
    if (options.headless && options.windowWidth > 0)
        Screen::SetSize(options.windowWidth, options.windowHeight);
    // Insets of 0,0,0,0 equal the default, so they leave the Screen's present insets in place and
    // do not clear them.
    if (options.safeInsets != ScreenInsets{}) Screen::SetSafeInsets(options.safeInsets);
}

}  // namespace engine
