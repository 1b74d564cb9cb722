/*
 * Starts the engine, plays its frames and takes it down again. Boot prepares the files, settings,
 * random numbers and save store, then runs the subsystems' boot hooks. After that one of the three
 * Run loops calls Frame until a quit is requested or the time is up; they differ only in where a
 * frame's length comes from and how they wait. Frame moves the shared Time clocks and drives World
 * and the subsystem hooks in a fixed order. Shutdown undoes the start.
 */
#include "platform/app/Engine.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Assets.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Settings.h"
#include "platform/system/SubsystemRegistry.h"
#include "platform/system/Window.h"

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so the path is there whenever it is asked for; it
// stays empty until Boot sets it.
std::string& DataDirPath() {
    static std::string path;
    return path;
}

// An empty variable counts as unset. Without HOME the folder is made relative to the working
// directory, for example "./.local/share/pitlane".
std::string XdgDir(const char* variable, const char* fallbackUnderHome) {
    const char* set = std::getenv(variable);
    if (set && *set) return std::string(set) + "/pitlane";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + fallbackUnderHome + "/pitlane";
}

}  // namespace

std::string Engine::DefaultDataDir() { return XdgDir("XDG_DATA_HOME", ".local/share"); }

const std::string& Engine::dataDir() { return DataDirPath(); }

// PITLANE_ASSETS is taken as it stands, and Boot does the check for project.json. For a program at
// /opt/game/bin/pitlane the folders tried are /opt/game/bin/assets and then /opt/game/assets.
std::string Engine::FindAssetsDir() {
    if (const char* set = std::getenv("PITLANE_ASSETS"); set && *set) return set;
    // Next to the program (an installed game), or the source tree it was built from.
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (fs::path candidate : {program.parent_path() / "assets", program.parent_path().parent_path() / "assets"})
            if (fs::exists(candidate / "project.json")) return candidate.string();
    }
    return PITLANE_SOURCE_ASSETS;
}

bool Engine::Boot(const EngineOptions& options) {
    Application::ClearQuitRequest();
    fixedAccumulator_ = 0;
    Time::Reset();

    std::string logFile =
        options.logFile.empty() ? XdgDir("XDG_STATE_HOME", ".local/state") + "/pitlane.log" : options.logFile;
    if (logFile != "-") {
        std::error_code error;
        fs::create_directories(fs::path(logFile).parent_path(), error);
        if (!Log::OpenFile(logFile)) Log::Warning("cannot write the log file " + logFile);
    }

    std::string assets = options.assetsDir.empty() ? FindAssetsDir() : options.assetsDir;
    if (!fs::exists(fs::path(assets) / "project.json")) {
        Log::Error("no game data: " + assets + "/project.json is missing (set PITLANE_ASSETS to the assets folder)");
        return false;
    }
    Assets::SetRoot(assets);
    ProjectSettings::ResetToDefaults();
    // Tags, layers, scenes and the time step all come from it: a game started on the defaults would only
    // fail later, and less clearly.
    if (!ProjectSettings::Load(Assets::Path("project.json"))) {
        Log::Error("cannot start without the project settings: mend " + Assets::Path("project.json"));
        return false;
    }
    // Has to follow the project settings' load, which supplies the step.
    Time::fixedDeltaTime = ProjectSettings::fixedTimestep();

    Settings::Load(Assets::Path("settings.json"), XdgDir("XDG_CONFIG_HOME", ".config") + "/settings.json");
    // Applied after both settings files, so an override works on the loaded values. A bad one is
    // logged and the start goes on.
    for (const std::string& assignment : options.settingOverrides) {
        std::string error;
        if (!Settings::ApplyOverride(assignment, &error)) Log::Error("--set: " + error);
    }

    Random::InitState(options.seed
                          ? *options.seed
                          : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));

    // Set before the boot hooks run, so that dataDir() already answers inside them.
    DataDirPath() = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    if (!PlayerPrefs::Open(DataDirPath()))
        Log::Error("save data cannot be stored in " + DataDirPath() + "; progress will not be kept");
    SubsystemRegistry::RunHooks(&SubsystemRegistry::Subsystem::boot);
    return true;
}

// The order matters: quit callbacks run while the objects still exist, and the save store closes
// after the shutdown hooks, so both can still reach it.
void Engine::Shutdown() {
    World::Get().RunApplicationQuit();
    SceneManager::Reset();
    World::Get().Clear();
    SceneFile::ClearTemplates();
    SubsystemRegistry::RunHooks(&SubsystemRegistry::Subsystem::shutdown);
    PlayerPrefs::Close();
    Log::OpenFile("");
}

void Engine::Frame(float realDelta) {
    World& world = World::Get();
    ++Time::frameCount;
    Time::unscaledDeltaTime = realDelta;
    Time::unscaledTime += realDelta;
    // The cap limits how many fixed steps one long frame can ask for. A time scale of zero or
    // below gives a delta of zero, while the unscaled clock keeps running.
    Time::deltaTime = std::min(realDelta, Time::maximumDeltaTime) * std::max(0.0f, Time::timeScale);
    Time::time += Time::deltaTime;

    SubsystemRegistry::RunHooks(&SubsystemRegistry::Subsystem::input);
    world.RunStarts();

    double frameTime = Time::time;
    float frameDelta = Time::deltaTime;
    if (Time::timeScale > 0) {
        // Time left over waits for the next frame: 0.05 s with a 0.02 s step runs two steps and
        // keeps 0.01 s.
        fixedAccumulator_ += frameDelta;
        // A hair of slack so that 0.02 s frames step once each despite rounding.
        while (fixedAccumulator_ >= Time::fixedDeltaTime - 1e-6) {
            fixedAccumulator_ -= Time::fixedDeltaTime;
            Time::fixedTime += Time::fixedDeltaTime;
            // During a step the ordinary clock shows fixed time, so code reading Time::deltaTime
            // there gets the step's length. The frame's own values are put back after the loop,
            // before Update.
            Time::time = Time::fixedTime;
            Time::deltaTime = Time::fixedDeltaTime;
            Time::inFixedTimeStep = true;
            world.RunFixedUpdates();
            SubsystemRegistry::RunHooks(&SubsystemRegistry::Subsystem::fixedStep);
            world.RunFixedStepRoutines();
            Time::inFixedTimeStep = false;
        }
    }
    Time::time = frameTime;
    Time::deltaTime = frameDelta;

    world.RunUpdates();
    world.RunRoutines();
    world.RunInvokes();
    world.RunLateUpdates();
    SubsystemRegistry::RunHooks(&SubsystemRegistry::Subsystem::render);

    // Destruction and scene switches wait until rendering is done, so nothing drawn in this frame
    // disappears halfway through it.
    world.FlushDestroyed();
    SceneManager::ProcessRequests();
}

void Engine::SetDrawing(bool drawing) {
    RenderSystem::enabled = drawing;
    World::Get().SetDrawing(drawing);
}

void Engine::RunHeadless(float frameDelta, double quitAfter) {
    // Unscaled time ignores the time scale, so a paused game still reaches `quitAfter`. The small
    // slack keeps rounding from adding a frame: 0.5 s frames with a limit of 1 s run twice.
    while (!quitRequested() && (quitAfter < 0 || Time::unscaledTime < quitAfter - 1e-6)) {
        // Headless time is game time: the "real" clock moves by whole frames too.
        Time::realtimeSinceStartup += frameDelta;
        Frame(frameDelta);
    }
}

void Engine::RunRealTime(float frameDelta, double quitAfter) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto last = start;
    while (!quitRequested() && (quitAfter < 0 || Time::unscaledTime < quitAfter - 1e-6)) {
        // Counted from when the last frame really began, so a late frame is not followed by a
        // burst of short ones to catch up.
        auto next = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameDelta));
        std::this_thread::sleep_until(next);
        auto now = Clock::now();
        Time::realtimeSinceStartup = std::chrono::duration<double>(now - start).count();
        Frame(std::chrono::duration<float>(now - last).count());
        last = now;
    }
}

void Engine::RunWindowed(double quitAfter) {
    using Clock = std::chrono::steady_clock;
    auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / Window::refreshRate()));
    auto start = Clock::now();
    auto last = start;
    while (!quitRequested() && (quitAfter < 0 || Time::unscaledTime < quitAfter - 1e-6)) {
        auto now = Clock::now();
        float delta = std::chrono::duration<float>(now - last).count();
        last = now;
        Time::realtimeSinceStartup = std::chrono::duration<double>(now - start).count();
        Frame(delta);
        // `last` is this frame's start, so the wait covers only what the frame's work left of the
        // period.
        if (!Window::vsyncActive()) std::this_thread::sleep_until(last + period);
    }
}
