/*
 * Gathers log lines through a sink that lives as long as the object, and answers questions about
 * them by level.
 */
#include "support/LogCapture.h"

LogCapture::LogCapture() {
    Log::EnableStderr(false);
    // The sink holds `this`, so the object must stay at its address until RemoveSink; copying is
    // deleted for that reason.
    handle_ = Log::AddSink([this](LogLevel level, const std::string& text) { lines_.push_back({level, text}); });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(handle_);
    Log::EnableStderr(true);
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::vector<std::string> texts;
    for (const Line& line : lines_)
        if (line.level == level) texts.push_back(line.text);
    return texts;
}

bool LogCapture::Contains(LogLevel level, const std::string& fragment) const {
    for (const Line& line : lines_)
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    int count = 0;
    for (const Line& line : lines_)
        if (line.level == level) ++count;
    return count;
}
