#include "platform/app/FrameBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/app/Engine.h"
#include "platform/app/Window.h"
#include "platform/core/Time.h"
#include "platform/render/RenderSystem.h"

void FrameBench::Run(int frames, float frameDelta) {
    using Clock = std::chrono::steady_clock;
    // vsync would measure the display, not the game.
    if (Window::isOpen()) Window::SetVSync(false);
    auto frame = [&] {
        Time::realtimeSinceStartup += frameDelta;
        Engine::Frame(frameDelta);
        RenderSystem::backend().Finish();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        auto start = Clock::now();
        frame();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    auto rank = [&](double fraction) {
        size_t index = static_cast<size_t>(std::ceil(fraction * static_cast<double>(times.size()))) - 1;
        return times[std::min(index, times.size() - 1)];
    };
    double median =
        times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("frames: n=%d median_ms=%.2f p95_ms=%.2f\n", frames, median, rank(0.95));
    std::fflush(stdout);
}
