/*
 * Measures how long the running game takes per frame. Run plays warm-up frames, then more until
 * `ready` holds, and only then times the requested number. It reads processor time and the UI
 * counters before and after the timed stretch and reports the differences per frame. The frame
 * times are sorted for the median and the 95th percentile, which go to stdout, while the other
 * figures go to the log.
 */
#include "platform/app/FrameBench.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/UIRenderer.h"
#include "platform/system/Window.h"

namespace {

// Counts the calling thread only, so both readings of a difference must be taken on the same
// thread.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// User and system time of all the process's threads together; subtracting the calling thread's
// share leaves the work of the others.
double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

bool FrameBench::Run(int frames, float frameDelta, const std::function<bool()>& ready) {
    using Clock = std::chrono::steady_clock;
    // vsync would measure the display, not the game.
    if (Window::isOpen()) Window::SetVSync(false);
    // Each frame advances game time by the same `frameDelta` however long it really takes. Finish
    // belongs inside the timed part, or work still queued for the GPU would be missing from the
    // figure.
    auto frame = [&] {
        Time::realtimeSinceStartup += frameDelta;
        Engine::Frame(frameDelta);
        RenderSystem::backend().Finish();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    if (ready) {
        int waited = 0;
        // `ready` is asked before each waiting frame, so when it already holds after the warm-up
        // no further frame is played.
        for (; !ready(); ++waited) {
            if (waited == kMaxWaitFrames) {
                Log::Error("bench: what the frames were to time did not begin within " +
                           std::to_string(kMaxWaitFrames) + " frames");
                return false;
            }
            frame();
        }
        Log::Info("bench: " + std::to_string(waited) + " frames played before the timed ones");
    }
    // Processor time beside the clock: a software rasteriser's threads show how much drawing work a frame is,
    // even when other programs share the machine and stretch the clock times.
    double mainStart = ThreadCpuMs(), processStart = ProcessCpuMs();
    // Copied, not referenced, because the counters go on rising and the start values are
    // subtracted at the end.
    const UIRenderer::Stats uiStart = UIRenderer::stats();
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        auto start = Clock::now();
        frame();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // `frames` has to be above zero here: it divides the totals, and the median reads the sorted
    // list without a check.
    double mainMs = (ThreadCpuMs() - mainStart) / frames;
    double otherMs = (ProcessCpuMs() - processStart) / frames - mainMs;
    std::sort(times.begin(), times.end());
    // Nearest rank: for 10 frames, 0.95 gives 9.5, rounded up to the 10th time, index 9. The
    // median below averages the two middle times for an even count, so 4 frames use indexes 1 and
    // 2.
    auto rank = [&](double fraction) {
        size_t index = static_cast<size_t>(std::ceil(fraction * static_cast<double>(times.size()))) - 1;
        return times[std::min(index, times.size() - 1)];
    };
    double median =
        times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("frames: n=%d median_ms=%.2f p95_ms=%.2f\n", frames, median, rank(0.95));
    const RenderSystem::Stats& last = RenderSystem::lastFrame();
    char work[256];
    std::snprintf(work, sizeof work, "bench: processor time per frame %.2f ms on the game's thread, %.2f ms on others",
                  mainMs, otherMs);
    Log::Info(work);
    Log::Info("bench: the last frame drew " + std::to_string(last.draws) + " mesh parts in " +
              std::to_string(last.batches) + " draws, " + std::to_string(last.triangles) + " triangles; shadow map " +
              std::to_string(last.shadowCasters) + " casters, " + std::to_string(last.shadowTriangles) + " triangles");
    const UIRenderer::Stats& ui = UIRenderer::stats();
    // At least one, so a run in which the UI drew no frame does not divide by zero.
    double uiFrames = static_cast<double>(std::max(1LL, ui.frames - uiStart.frames));
    std::snprintf(work, sizeof work,
                  "bench: the UI per frame: %.1f draws, %.0f triangles, %.0f pixels; geometry made again in %.0f%% "
                  "of frames, %.1f texts laid out",
                  (ui.draws - uiStart.draws) / uiFrames, (ui.triangles - uiStart.triangles) / uiFrames,
                  (ui.pixels - uiStart.pixels) / uiFrames, 100.0 * (ui.rebuilt - uiStart.rebuilt) / uiFrames,
                  (ui.laidOut - uiStart.laidOut) / uiFrames);
    Log::Info(work);
    std::fflush(stdout);
    return true;
}
