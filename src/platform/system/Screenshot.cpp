/*
 * Keeps at most one scheduled shot in a shared record, which the per-frame hook tests against the
 * unscaled clock; once due, the frame is read back from the renderer, written as a PNG and the run
 * ends. Pixels in memory run bottom row first and PNG rows top first, so both writing and reading
 * turn the rows over.
 */
#include "platform/system/Screenshot.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/RenderSystem.h"
#include "platform/system/Application.h"

namespace {

struct Scheduled {
    std::string path;
    double at = 0;
    bool active = false;
    bool failed = false;
};

Scheduled& S() {
    static Scheduled scheduled;
    return scheduled;
}

}  // namespace

void Screenshot::Schedule(std::string path, double atSeconds) {
    // Replaces the whole record, so a shot still pending is dropped and an earlier failure is
    // forgotten.
    S() = Scheduled{std::move(path), atSeconds, true, false};
}

void Screenshot::Cancel() { S().active = false; }

bool Screenshot::pending() { return S().active; }

bool Screenshot::failed() { return S().failed; }

void Screenshot::AfterFrame() {
    Scheduled& s = S();
    // The small tolerance lets a clock a rounding error short still count: for a shot at 1 s,
    // 0.9999995 is due.
    if (!s.active || Time::unscaledTime < s.at - 1e-6) return;
    s.active = false;
    s.failed = !CaptureToFile(s.path);
    // Quits after a failed shot too; failed() keeps the result for whoever ends the run.
    Application::Quit();
}

bool Screenshot::Capture(std::vector<Color32>& pixels, int& width, int& height) {
    return RenderSystem::ReadFrame(pixels, width, height);
}

bool Screenshot::CaptureToFile(const std::string& path) {
    std::vector<Color32> pixels;
    int width = 0, height = 0;
    if (!Capture(pixels, width, height)) {
        Log::Error("screenshot: nothing is drawn, so there is no frame to write to " + path);
        return false;
    }
    if (!WritePng(path, pixels, width, height)) return false;
    Log::Info("screenshot: wrote " + path + " (" + std::to_string(width) + " x " + std::to_string(height) + ") at " +
              std::to_string(Time::unscaledTime) + " s");
    return true;
}

bool Screenshot::WritePng(const std::string& path, const std::vector<Color32>& pixels, int width, int height) {
    // stb is given no buffer length and reads width * height * 4 bytes, so the count must match
    // exactly.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) {
        Log::Error("screenshot: " + std::to_string(pixels.size()) + " pixels do not make a " + std::to_string(width) +
                   " x " + std::to_string(height) + " picture");
        return false;
    }
    // Starting at the last row with a negative stride writes the rows top first.
    const auto* bottom = reinterpret_cast<const unsigned char*>(pixels.data());
    // With 3 rows of 2 pixels the last row starts at byte 16 and the stride is -8.
    const unsigned char* top = bottom + static_cast<size_t>(height - 1) * width * 4;
    if (!stbi_write_png(path.c_str(), width, height, 4, top, -width * 4)) {
        Log::Error("screenshot: cannot write " + path);
        return false;
    }
    return true;
}

bool Screenshot::ReadPng(const std::string& path, std::vector<Color32>& pixels, int& width, int& height) {
    int channels = 0;
    // The final 4 asks for RGBA whatever the file holds, which the four-byte steps below rely on.
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) {
        Log::Error("screenshot: cannot read " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "?"));
        return false;
    }
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<size_t>(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] =
                Color32(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]);
    }
    stbi_image_free(data);
    return true;
}
