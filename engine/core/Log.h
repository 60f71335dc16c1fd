#pragma once
// The engine's log: one pluggable sink; library code never prints directly. Messages are UTF-8.
#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fwd.h"

namespace engine {

// Debug lines are for developers following what a service does; the default sink drops them
// unless the environment sets MORVANE_LOG_DEBUG=1.
enum class LogLevel { Debug, Info, Warning, Error, Exception };

[[nodiscard]] const char* LogLevelName(LogLevel level) noexcept;

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

// Replaces the sink (nullptr restores the default, which writes to standard error) and returns
// the previous one.
LogSink* SetLogSink(LogSink* sink) noexcept;

void Log(LogLevel level, std::string_view message);
inline void LogDebug(std::string_view message) {
    Log(LogLevel::Debug, message);
}
inline void LogInfo(std::string_view message) {
    Log(LogLevel::Info, message);
}
inline void LogWarning(std::string_view message) {
    Log(LogLevel::Warning, message);
}
inline void LogError(std::string_view message) {
    Log(LogLevel::Error, message);
}
// Logs an exception caught at a hook, routine or callback boundary, naming the object and
// component it came from when there is one.
void LogException(const std::exception& error, const Component* where = nullptr);

// Concatenates streamable values into a string: Str("level ", 3, ": ", name).
template <class... Args>
[[nodiscard]] std::string Str(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

// Installs itself as the sink for its lifetime and keeps every line (for tests).
class LogCapture final : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string message;
    };
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(LogLevel level, std::string_view message) override;
    [[nodiscard]] const std::vector<Line>& lines() const noexcept { return _lines; }
    // Number of lines of `level` whose message contains `text`.
    [[nodiscard]] int Count(LogLevel level, std::string_view text = {}) const;
    [[nodiscard]] bool Contains(LogLevel level, std::string_view text) const {
        return Count(level, text) > 0;
    }
    void Clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
    LogSink* _previous;
};

}  // namespace engine
