/*
 * Sends each message to the one current sink, which is the standard error sink until SetLogSink
 * puts another in its place. LogException adds the component's type and object name where it can,
 * and LogCapture swaps itself in for as long as it lives.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {

class StderrSink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view message) override {
        if (level == LogLevel::Debug && !_debug) return;
        // The explicit length is needed because a string_view need not end in a null character.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()),
                     message.data());
    }

private:
    // Read once, when the sink is constructed; later changes to the environment have no effect.
    bool _debug = [] {
        const char* value = std::getenv("MORVANE_LOG_DEBUG");
        return value && std::strcmp(value, "1") == 0;
    }();
};

StderrSink g_stderrSink;
// Not owned and never null, since SetLogSink replaces null with the default; Log relies on that.
LogSink* g_sink = &g_stderrSink;

}  // namespace

const char* LogLevelName(LogLevel level) noexcept {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        case LogLevel::Exception:
            return "exception";
    }
    return "?";
}

LogSink* SetLogSink(LogSink* sink) noexcept {
    LogSink* previous = g_sink;
    g_sink = sink ? sink : &g_stderrSink;
    return previous;
}

void Log(LogLevel level, std::string_view message) {
    g_sink->Write(level, message);
}

void LogException(const std::exception& error, const Component* where) {
    if (where && !where->IsDestroyed()) {
        Log(LogLevel::Exception,
            Str(where->typeName(), " on '", where->sceneObject().name(), "': ", error.what()));
    } else {
        Log(LogLevel::Exception, error.what());
    }
}

LogCapture::LogCapture() : _previous(SetLogSink(this)) {}
LogCapture::~LogCapture() {
    // Nested captures must end in reverse order, or a sink that is already gone would be put back.
    SetLogSink(_previous);
}

void LogCapture::Write(LogLevel level, std::string_view message) {
    _lines.push_back({level, std::string(message)});
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    int count = 0;
    for (const Line& line : _lines) {
        // An empty `text` is found in every message, so it counts all lines of the level.
        if (line.level == level && line.message.find(text) != std::string::npos) ++count;
    }
    return count;
}

}  // namespace engine
