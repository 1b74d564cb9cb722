#include <cstdio>

#include "app/GameTypes.h"
#include "platform/app/Application.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/core/Log.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/SceneManager.h"

int main(int argc, char** argv) {
    CommandLine line = CommandLine::Parse(argc, argv);
    if (!line.error.empty()) {
        std::fprintf(stderr, "pitlane: %s\n\n%s", line.error.c_str(), CommandLine::Usage().c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(CommandLine::Usage().c_str(), stdout);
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

    // The windowed backends are not part of this build yet: without
    // --headless the game runs the same frames, paced to the clock.
    Application::SetHeadless(true);
    if (!line.headless) Log::Warning("no window backend in this build; running without a window in real time");

    std::string scene = line.scene.empty() ? ProjectSettings::startScene() : line.scene;
    if (scene.empty() || !SceneManager::LoadSceneNow(scene)) {
        if (scene.empty()) Log::Error("no scene to start: name one with --scene or set startScene in project.json");
        Engine::Shutdown();
        return 1;
    }
    if (line.headless)
        Engine::RunHeadless(line.frameDt, line.quitAfter);
    else
        Engine::RunRealTime(line.frameDt, line.quitAfter);
    Engine::Shutdown();
    return 0;
}
