// attribution-log: lists what the attribution stand-in tracked, one JSON object per line,
// oldest first. It opens the store read-only, so it can run while the game writes, and reads one
// in a read-only folder or on a full disk too.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/StoredSettings.h"
#include "sdk/attribution/AttributionStore.h"

namespace {

// Turns the command line into options, opens one attribution store for reading and streams its
// records through a callback as JSON lines to standard output or a file. Messages go to standard
// error, so that standard output carries record lines alone unless help was asked for. The exit
// code is 0 on success, 1 when the store or the output fails, and 2 for a bad command line.
constexpr const char* kUsage =
    "usage: attribution-log [--data-dir DIR | --file STORE] [--session ID] [--output FILE]\n"
    "  --data-dir DIR  the game's data directory (default: MORVANE_DATA_DIR, then\n"
    "                  $XDG_DATA_HOME/morvane-puzzle); the store is DIR/attribution.sqlite3\n"
    "  --file STORE    a store file\n"
    "  --session ID    only the records of that session\n"
    "  --output FILE   write the lines to FILE instead of standard output\n";

// An empty string means the option was not given, which is why Parse refuses an empty value.
struct Options {
    std::string dataDirectory;
    std::string file;
    std::string session;
    std::string output;
};

// Fills `options`; false (with a message) on a bad command line.
bool Parse(const std::vector<std::string_view>& arguments, Options& options, std::string& problem) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view name = arguments[i];
        std::string* target = name == "--data-dir"  ? &options.dataDirectory
                              : name == "--file"    ? &options.file
                              : name == "--session" ? &options.session
                              : name == "--output"  ? &options.output
                                                    : nullptr;
        if (!target) {
            problem = "unknown option '" + std::string(name) + "'";
            return false;
        }
        // The next argument is taken as the value whatever it looks like: '--file --session' names
        // a store called '--session'. A repeated option overwrites the earlier value.
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            problem = "option '" + std::string(name) + "' needs a value";
            return false;
        }
        *target = arguments[++i];
    }
    if (!options.dataDirectory.empty() && !options.file.empty()) {
        problem = "give --data-dir or --file, not both";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // Help is recognised only as the sole argument; elsewhere Parse sees it, as an unknown option
    // or as a value.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    std::string problem;
    if (!Parse(arguments, options, problem)) {
        std::fprintf(stderr, "attribution-log: %s\n%s", problem.c_str(), kUsage);
        return 2;
    }
    try {
        // Has to come before DataDirectory() is asked below; without the option that call gives
        // the default described in kUsage.
        if (!options.dataDirectory.empty())
            engine::StoredSettings::SetDataDirectory(options.dataDirectory);
        const std::filesystem::path file = options.file.empty()
                                               ? engine::StoredSettings::DataDirectory() /
                                                     sdk::attribution::AttributionStore::kFileName
                                               : std::filesystem::path(options.file);
        const sdk::attribution::AttributionStore store(
            file, sdk::attribution::AttributionStore::Mode::ReadOnly);
        // Not an error: the run goes on, creates or empties the --output file if one is named, and
        // can still end with 0.
        if (!store.hasSchema()) {
            std::fprintf(stderr,
                         "attribution-log: '%s' holds no records yet (the game stopped before it "
                         "wrote its schema)\n",
                         file.string().c_str());
        }

        std::ofstream outputFile;
        // Opened after the store, so a store that throws on opening leaves an existing output file
        // untouched; trunc would empty it.
        if (!options.output.empty()) {
            outputFile.open(options.output, std::ios::binary | std::ios::trunc);
            if (!outputFile) {
                std::fprintf(stderr, "attribution-log: cannot write '%s'\n",
                             options.output.c_str());
                return 1;
            }
        }
        std::ostream& out = options.output.empty() ? std::cout : outputFile;
        long long lines = 0;
        store.ForEach(
            [&](const sdk::attribution::Record& record) {
                out << sdk::attribution::ToJsonLine(record) << '\n';
                ++lines;
            },
            options.session);
        // Buffered lines may fail only when flushed, and a stream's error state sticks, so this
        // one check covers the whole loop.
        out.flush();
        if (!out) {
            std::fprintf(stderr, "attribution-log: writing the lines failed\n");
            return 1;
        }
        if (!options.output.empty()) {
            std::fprintf(stderr, "attribution-log: %lld records written to '%s'\n", lines,
                         options.output.c_str());
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "attribution-log: %s\n", error.what());
        return 1;
    }
}
