#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

// The engine's log. Lines go to every sink: stderr and the log file in the
// game, a capture buffer in tests. Texts are written exactly as given.
class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Returns a handle for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int handle);

    // Adds stderr as a sink ("[warning] text"); on by default in the game.
    static void EnableStderr(bool enabled);
    // Appends every line to this file; an empty path closes it.
    static bool OpenFile(const std::string& path);
};
