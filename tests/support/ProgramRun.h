#pragma once
// Runs one of the project's programs as a user would, through the shell.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace testing_support {

struct ProgramRun {
    int exitCode;     // -1 when the program did not exit by itself (a signal, or no shell)
    std::string out;  // standard output and standard error, interleaved
};

// Runs `command` (a shell command line, already quoted) and collects what it prints.
inline ProgramRun RunProgram(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// `path` in single quotes for the shell.
inline std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

}  // namespace testing_support
