#include "engine/host/HostOptions.h"

#include <charconv>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

template <class T>
T ParseNumber(const std::string& option, const std::string& text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        throw InvalidArgumentError(Str("option ", option, ": '", text, "' is not a valid number"));
    }
    return value;
}

}  // namespace

HostOptions ParseHostOptions(const std::vector<std::string>& arguments) {
    HostOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw InvalidArgumentError(Str("option ", arg, " needs a value"));
            return arguments[++i];
        };
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--autoplay") {
            options.autoplay = true;
        } else if (arg == "--fresh") {
            options.fresh = true;
        } else if (arg == "--frames") {
            options.frameBudget = ParseNumber<int>(arg, value());
            if (options.frameBudget < 0) throw InvalidArgumentError("option --frames: must not be negative");
        } else if (arg == "--levels") {
            options.levelBudget = ParseNumber<int>(arg, value());
            if (options.levelBudget < 0) throw InvalidArgumentError("option --levels: must not be negative");
        } else if (arg == "--seed") {
            options.seed = ParseNumber<std::uint64_t>(arg, value());
        } else if (arg == "--data-dir") {
            options.dataDirectory = value();
        } else if (arg == "--capture") {
            options.capture = true;
        } else if (arg == "--screenshot") {
            options.screenshotPath = value();
        } else if (arg == "--delta") {
            const std::string& text = value();
            try {
                std::size_t used = 0;
                options.fixedDelta = std::stof(text, &used);
                if (used != text.size() || !(options.fixedDelta > 0)) throw std::invalid_argument(text);
            } catch (const std::exception&) {
                throw InvalidArgumentError(Str("option --delta: '", text, "' is not a positive number of seconds"));
            }
        } else {
            options.rest.push_back(arg);
        }
    }
    return options;
}

std::string HostUsage() {
    return "options: --headless  --autoplay  --frames N  --levels N  --seed N  --data-dir DIR  "
           "--fresh  --screenshot FILE.png  --capture  --delta SECONDS";
}

}  // namespace engine
