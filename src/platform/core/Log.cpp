/*
 * Sends each log line to stderr, to an optional file and to registered sinks, with all shared
 * state in one LogState behind one mutex. OpenFile trims the earlier runs in the file and opens it
 * for appending. Until BeginRun supplies the header, timed lines wait in memory; the header then
 * goes out first and the waiting lines follow. From there on Write appends straight to the file
 * until the run reaches its byte limit. Sinks are called last, after the mutex is released.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

// The methods take no lock themselves: callers hold the mutex, except in the destructor. The mutex
// is not recursive, so calling Log from inside them would deadlock.
struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextHandle = 1;
    bool toStderr = true;
    std::ofstream file;
    LogFileLimits limits;
    bool headerWritten = false;
    std::vector<std::string> held;  // timed lines waiting for the run's header
    size_t heldBytes = 0;
    size_t runBytes = 0;
    bool capped = false;
    std::string openedAt;

    // Runs at program exit for the static instance, so lines still held back reach the file.
    ~LogState() { CloseFile(); }

    void WriteLine(const std::string& line) {
        if (capped) return;
        // The 1 is for the newline. With a limit of 100 and 90 bytes written, a line of 10
        // characters would make 101 and is dropped. The cap then stays on, so shorter lines after
        // it are dropped as well.
        if (runBytes + line.size() + 1 > limits.runBytes) {
            capped = true;
            file << TimeNow() << " [warning] log: this run has written " << runBytes
                 << " bytes into the log file; its later lines go to stderr only\n";
            file.flush();
            return;
        }
        file << line << '\n';
        // Flushed line by line, so that the lines before a crash are already handed to the system.
        file.flush();
        runBytes += line.size() + 1;
    }

    void WriteHeader(std::string_view header) {
        // Stamped with the run's start, so that it reads before the lines held back for it.
        std::string line = std::string(Log::kRunMarker) + openedAt + " " + std::string(header);
        // Written directly rather than through WriteLine, so the cap cannot drop the header,
        // though its bytes count towards the run.
        file << line << '\n';
        runBytes += line.size() + 1;
        headerWritten = true;
        // These go through WriteLine, so the run's limit applies to them too.
        for (const std::string& waiting : held) WriteLine(waiting);
        held.clear();
        heldBytes = 0;
        file.flush();
    }

    void CloseFile() {
        if (!file.is_open()) return;
        // Without a header the held lines would be lost, and the next trim could not tell this run
        // from the one before it.
        if (!headerWritten) WriteHeader("(the run ended before its header was written)");
        file.close();
    }

    // UTC with milliseconds, in the form 2001-02-03T04:05:06.007Z. tm counts years from 1900 and
    // months from 0, hence the additions.
    static std::string TimeNow() {
        using namespace std::chrono;
        auto now = system_clock::now();
        std::time_t seconds = system_clock::to_time_t(now);
        auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char text[96];  // room for any int the fields could hold, which the compiler cannot rule out
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
        return text;
    }
};

LogState& State() {
    // Built on first use, so code that logs during static initialisation finds it ready.
    static LogState state;
    return state;
}

// Keeps the last runs of the file within the limits; the newest run, when too big by itself, keeps its end.
void TrimEarlierRuns(const std::string& path, const LogFileLimits& limits) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    in.close();

    std::vector<size_t> starts;
    // Offset 0 always starts a run, even when the text there has no marker.
    if (!text.empty()) starts.push_back(0);
    // A marker counts only right after a newline, so the same characters inside a message do not
    // split a run.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (text.compare(at + 1, Log::kRunMarker.size(), Log::kRunMarker) == 0) starts.push_back(at + 1);
    const size_t runs = starts.size();
    if (runs <= static_cast<size_t>(std::max(limits.keepRuns, 0)) && text.size() <= limits.keepBytes) return;

    size_t from = text.size();
    int kept = 0;
    // Walks from the newest run back, measuring each candidate from its start to the end of the
    // file. In 1000 bytes with runs at 0, 400 and 900 and a budget of 700, the last two fit (600
    // bytes) and the first does not, so the file is kept from 400.
    for (size_t i = runs; i-- > 0 && kept < limits.keepRuns;) {
        if (text.size() - starts[i] > limits.keepBytes) break;
        from = starts[i];
        ++kept;
    }
    if (kept == 0 && limits.keepRuns > 0 && !text.empty()) {
        // One run larger than the budget: its last lines.
        size_t cut = text.size() > limits.keepBytes ? text.size() - limits.keepBytes : 0;
        // The search starts one byte before the cut, so a line that begins exactly at the cut is
        // kept whole; otherwise the partial line is skipped.
        size_t line = text.find('\n', cut == 0 ? 0 : cut - 1);
        from = cut == 0 ? 0 : (line == std::string::npos ? text.size() : line + 1);
    }
    // The kept part goes to a second file that then replaces the log, so a failed rename leaves
    // the earlier log as it was.
    std::string temporary = path + ".trim";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
        if (!out) {
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value outside the enum.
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
            std::string line;
            // Info lines carry no tag. The tag is for stderr and the file; sinks get the bare text
            // and the level.
            if (level != LogLevel::Info) {
                line += '[';
                line += LogLevelName(level);
                line += "] ";
            }
            line += text;
            if (state.toStderr) std::fprintf(stderr, "%s\n", line.c_str());
            if (state.file.is_open()) {
                std::string timed = LogState::TimeNow();
                timed += ' ';
                timed += line;
                if (state.headerWritten) {
                    state.WriteLine(timed);
                } else if (state.heldBytes + timed.size() <= state.limits.runBytes) {
                    state.heldBytes += timed.size() + 1;
                    state.held.push_back(std::move(timed));
                }
            }
        }
        // Works on a copy, so a sink removed by another thread meanwhile may still get this
        // message. Threads that log at once can also call the same sink at once, so a sink has to
        // do its own locking.
        sinks = state.sinks;
    }
    // Sinks run outside the lock so that one may log or remove itself.
    for (auto& [handle, sink] : sinks) sink(level, text);
}

int Log::AddSink(Sink sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Handles count up from 1 and are not reused after removal, so a stale handle cannot remove a
    // newer sink.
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

bool Log::OpenFile(const std::string& path, const LogFileLimits& limits) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Must come before the resets: closing may still write the previous run's header and held
    // lines, using its limits and counters.
    state.CloseFile();
    state.headerWritten = false;
    state.held.clear();
    state.heldBytes = 0;
    state.runBytes = 0;
    state.capped = false;
    state.limits = limits;
    if (path.empty()) return true;
    state.openedAt = LogState::TimeNow();
    // Trimming replaces the file on disk, so it has to finish before the file is opened for
    // appending.
    TrimEarlierRuns(path, limits);
    state.file.open(path, std::ios::app);
    return state.file.is_open();
}

void Log::BeginRun(std::string_view header) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Only the first header of a run counts; later calls, or calls with no open file, do nothing.
    if (!state.file.is_open() || state.headerWritten) return;
    state.WriteHeader(header);
}
