#include "platform/core/Log.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextHandle = 1;
    bool toStderr = true;
    std::ofstream file;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    LogState& state = State();
    std::string text(message);
    std::map<int, Sink> sinks;
    {
        std::lock_guard lock(state.mutex);
        if (state.toStderr || state.file.is_open()) {
            std::string line = level == LogLevel::Info ? text : "[" + std::string(LogLevelName(level)) + "] " + text;
            if (state.toStderr) std::fprintf(stderr, "%s\n", line.c_str());
            if (state.file.is_open()) {
                state.file << line << '\n';
                state.file.flush();
            }
        }
        sinks = state.sinks;
    }
    // Sinks run outside the lock so that one may log or remove itself.
    for (auto& [handle, sink] : sinks) sink(level, text);
}

int Log::AddSink(Sink sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    int handle = state.nextHandle++;
    state.sinks.emplace(handle, std::move(sink));
    return handle;
}

void Log::RemoveSink(int handle) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.erase(handle);
}

void Log::EnableStderr(bool enabled) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.toStderr = enabled;
}

bool Log::OpenFile(const std::string& path) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.file.is_open()) state.file.close();
    if (path.empty()) return true;
    state.file.open(path, std::ios::app);
    return state.file.is_open();
}
