#include <cstdio>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "app/RaceCommand.h"
#include "platform/system/Application.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/FrameBench.h"
#include "platform/app/Platform.h"
#include "platform/system/Screen.h"
#include "platform/system/Screenshot.h"
#include "platform/system/Window.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/UIDump.h"
#include "presentation/debug/DebugViews.h"

namespace {

// The engine's options, then the game's own settings worth knowing from the command line.
std::string Usage() {
    return CommandLine::Usage() +
           "\n"
           "The scene's free race (GamePlay2) takes these settings, each as --set KEY=VALUE:\n"
           "  raceTrack=N          track 0 to 4\n"
           "  raceOpponents=K      K AI cars, so K + 1 cars on the grid (1 to 99)\n"
           "  raceLaps=L           laps of the race\n"
           "  raceDifficulty=D     easy, medium or hard\n"
           "  raceType=T           Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination or Drift\n"
           "  an 8-car benchmark:  pitlane --scene GamePlay2 --set raceOpponents=7 --set raceTrack=2 "
           "--bench-frames 600\n"
           "Debug views over the picture: --set debugDraw=physics,ai,route (or all); F3 in debug builds.\n";
}

}  // namespace

int main(int argc, char** argv) {
    // A headless race has its own options.
    if (argc > 1 && std::string(argv[1]) == "race")
        return RaceCommand::Main(std::vector<std::string>(argv + 2, argv + argc));
    CommandLine line = CommandLine::Parse(argc, argv);
    if (!line.error.empty()) {
        std::fprintf(stderr, "pitlane: %s\n\n%s", line.error.c_str(), Usage().c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("pitlane %s\n", Application::version().c_str());
        return 0;
    }

    RegisterPlatform();
    RegisterGameTypes();

    EngineOptions options;
    options.dataDir = line.dataDir;
    options.seed = line.seed;
    options.settingOverrides = line.settings;
    if (!Engine::Boot(options)) return 1;
    // A bad script is reported and the game runs without it.
    if (!line.inputScript.empty()) Input::PlayScript(line.inputScript);

    // With a window the game draws into it. Headless it draws nothing, unless a screenshot or a benchmark
    // needs pixels: then it renders offscreen, with no display needed.
    bool windowed = false;
    if (!line.headless) {
        windowed = RenderSystem::StartWindowed();
        if (!windowed) Log::Warning("no window could be opened; running without one in real time");
    }
    Application::SetHeadless(!windowed);
    bool needsPixels = !line.screenshot.empty() || line.benchFrames > 0;
    if (needsPixels && !windowed && !RenderSystem::StartOffscreen(Screen::width, Screen::height)) {
        Log::Error("cannot render offscreen for --screenshot or --bench-frames");
        Engine::Shutdown();
        return 1;
    }
    if (!line.screenshot.empty()) Screenshot::Schedule(line.screenshot, line.screenshotAt);
    if (!line.dumpUi.empty()) UIDump::Schedule(line.dumpUi, line.screenshotAt);

    std::string scene = line.scene.empty() ? ProjectSettings::startScene() : line.scene;
    if (scene.empty() || !SceneManager::LoadSceneNow(scene)) {
        if (scene.empty()) Log::Error("no scene to start: name one with --scene or set startScene in project.json");
        Engine::Shutdown();
        return 1;
    }
    DebugViews::Install();
    if (line.benchFrames > 0)
        FrameBench::Run(line.benchFrames, line.frameDt);
    else if (windowed)
        Window::Run(line.quitAfter);
    else if (line.headless)
        Engine::RunHeadless(line.frameDt, line.quitAfter);
    else
        Engine::RunRealTime(line.frameDt, line.quitAfter);
    bool screenshotFailed = Screenshot::failed();
    Engine::Shutdown();
    return screenshotFailed ? 1 : 0;
}
