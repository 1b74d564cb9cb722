#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

// How much of the log file is kept: the runs before this one are trimmed when the file is opened, and one
// run writes at most `runBytes` into it (stderr still gets every line).
struct LogFileLimits {
    int keepRuns = 4;
    size_t keepBytes = size_t(1) << 20;
    size_t runBytes = size_t(4) << 20;
};

// The engine's log. Lines go to every sink: stderr and the log file in the
// game, a capture buffer in tests. Texts are written exactly as given; the
// file adds the time to each line and starts each run with a header line.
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
    // Appends this run to the file, after trimming the earlier runs in it to `limits`. Lines are held back
    // until BeginRun writes the run's header (or the file is closed); an empty path closes the file.
    static bool OpenFile(const std::string& path, const LogFileLimits& limits = {});
    // The run's header ("pitlane 1.0, arguments ..., renderer ..."), written as "=== <time> <header>",
    // then every line held back so far.
    static void BeginRun(std::string_view header);
    // The first characters of a header line in the file.
    static constexpr std::string_view kRunMarker = "=== ";
};
