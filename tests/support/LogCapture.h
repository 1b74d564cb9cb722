#pragma once

#include <string>
#include <vector>

#include "platform/core/Log.h"

// Collects every log line written while it lives; stderr is muted meanwhile.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    std::vector<std::string> Texts(LogLevel level) const;
    // True when some line of this level contains the fragment.
    bool Contains(LogLevel level, const std::string& fragment) const;
    int Count(LogLevel level) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    int handle_ = 0;
};
