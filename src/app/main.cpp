/*
 * Turns the command line into one run of the game and an exit status. The race command branches
 * off first with its own options; otherwise the words are parsed, the input script, save folder
 * and replay they name are checked, and only then does the engine boot. A renderer is chosen next,
 * the scene loaded, and one of four loops plays the frames: benchmark, windowed, headless or real
 * time. Bad options give 2, a failure to boot, draw or load gives 1, and every exit after a
 * successful boot goes through Engine::Shutdown.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/GameTypes.h"
#include "app/RaceCommand.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/FrameBench.h"
#include "platform/app/Platform.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/SceneManager.h"
#include "platform/system/Application.h"
#include "platform/system/Screen.h"
#include "platform/system/Screenshot.h"
#include "platform/system/Settings.h"
#include "platform/system/Window.h"
#include "platform/ui/UIDump.h"
#include "presentation/debug/DebugViews.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"
#include "replay/ReplayViewer.h"

namespace {

// The engine's options, then the game's: the race command, the settings, the controls.
std::string Usage() {
    return CommandLine::Usage() +
           "\n"
           "  pitlane race [options] --json FILE\n"
           "                       a whole race simulated headless, results as JSON (pitlane race --help)\n"
           "\n"
           "Settings, each as --set KEY=VALUE or a member of settings.json:\n" +
           Settings::HelpText() +
           "  an 8-car benchmark:  pitlane --scene GamePlay2 --set raceOpponents=7 --set raceTrack=2 "
           "--bench-frames 600\n"
           "Debug views over the picture: --set debugDraw=physics,ai,route (or all); F3 in debug builds.\n"
           "\n"
           "Controls (keyboard / gamepad):\n"
           "  throttle             Up or W / right trigger\n"
           "  brake and reverse    Down or S / left trigger\n"
           "  steer                Left, Right or A, D / left stick\n"
           "  handbrake            Space / B\n"
           "  nitro                Left Shift / A\n"
           "  back onto the track  Return / Y\n"
           "  pause                Escape / Start\n"
           "  next camera          V / Back\n"
           "  look left, right     Q, E / left and right shoulder\n"
           "  look back            C / right stick click\n"
           "  orbit the camera     mouse / right stick\n"
           "  full screen          F11\n"
           "  quit                 F10, or close the window\n"
           "  menus                arrows, Return and Escape / left stick or pad, A and B\n"
           "\n" +
           CommandLine::EnvironmentHelp();
}

// Adds quotes only where the logged line would be ambiguous without them: plain words pass
// through, an empty argument shows as a pair of quotes, and a name with a space in it, such as my
// race.json, is wrapped, with a backslash before each double quote inside.
std::string Quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"'") == std::string::npos) return argument;
    std::string text = "\"";
    for (char c : argument) text += c == '"' ? std::string("\\\"") : std::string(1, c);
    return text + "\"";
}

// The log file's first line of this run: what ran, how it was started and what draws it.
std::string RunHeader(int argc, char** argv) {
    std::string header = "pitlane";
    header += " " + Application::version() + ", arguments:";
    if (argc <= 1) header += " (none)";
    for (int i = 1; i < argc; ++i) {
        header += ' ';
        header += Quoted(argv[i]);
    }
    return header + ", renderer: " + RenderSystem::description();
}

// Returns the status for bad options, so a caller can print the reason and leave main in one
// statement.
int Refuse(const std::string& message) {
    std::fprintf(stderr, "pitlane: %s\n", message.c_str());
    return 2;
}

// The save folder must be a folder: a file there would leave the game running without saving.
std::string CheckDataDir(const std::string& path) {
    namespace fs = std::filesystem;
    // With an error_code the filesystem calls report trouble through it instead of throwing. A
    // path that does not exist gives a status for which exists is false, and the folder is then
    // made.
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (fs::exists(status)) return fs::is_directory(status) ? "" : "--data-dir " + path + " is not a folder";
    // create_directories also returns false when there was nothing left to create, so only false
    // together with an error code counts as a failure.
    if (!fs::create_directories(path, error) && error)
        return "--data-dir " + path + " cannot be made: " + error.message();
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    // A headless race has its own options.
    if (argc > 1 && std::string(argv[1]) == "race")
        return RaceCommand::Main(std::vector<std::string>(argv + 2, argv + argc));
    // Declared before any help text or settings file is read.
    RegisterPlatform();
    RegisterGameTypes();

    CommandLine line = CommandLine::Parse(argc, argv);
    // Errors come before --help and --version, so a command line with a mistake in it exits with 2
    // even if it also asks for help.
    if (!line.error.empty()) {
        std::fprintf(stderr, "pitlane: %s (pitlane --help lists the options)\n", line.error.c_str());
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
    // Everything named on the command line is checked before the game starts.
    std::optional<InputScript> script;
    if (!line.inputScript.empty()) {
        std::string error;
        script = InputScript::Load(line.inputScript, error);
        if (!script) return Refuse("--input-script: " + error);
    }
    if (!line.dataDir.empty())
        if (std::string error = CheckDataDir(line.dataDir); !error.empty()) return Refuse(error);
    std::optional<ReplayFile> replay;
    if (!line.replay.empty()) {
        std::string error;
        replay = ReplayFile::Read(line.replay, error);
        if (!replay) return Refuse(error);
        // The free race of the recorded track with as many racers, whose recorder then takes the file's frames.
        if (line.scene.empty()) line.scene = "GamePlay2";
        line.settings.push_back("raceTrack=" + std::to_string(replay->trackIndex));
        // One racer is the player, so the opponents are one fewer: a file with 4 racers asks for
        // 3. Raising the count to at least 2 first gives 1 opponent for a file with one racer or
        // none, and keeps the unsigned subtraction from wrapping below zero.
        line.settings.push_back("raceOpponents=" + std::to_string(std::max<size_t>(replay->racers.size(), 2) - 1));
    }

    EngineOptions options;
    options.dataDir = line.dataDir;
    options.seed = line.seed;
    options.settingOverrides = line.settings;
    if (!Engine::Boot(options)) return 1;
    if (script) {
        Log::Info("Input: replaying " + std::to_string(script->events().size()) + " recorded events from " +
                  line.inputScript);
        // The number of events is logged first, because the move hands the script's contents over
        // to Input.
        Input::PlayScript(std::move(*script));
    }

    // With a window the game draws into it. Headless it draws nothing, unless a screenshot or a benchmark
    // needs pixels: then it renders offscreen, with no display needed.
    bool windowed = false;
    if (!line.headless) {
        windowed = RenderSystem::StartWindowed();
        if (!windowed) Log::Warning("no window could be opened; running without one in real time");
    }
    // Based on the window actually opened rather than on --headless, so a run whose window failed
    // counts as headless too.
    Application::SetHeadless(!windowed);
    bool needsPixels = !line.screenshot.empty() || line.benchFrames > 0;
    if (needsPixels && !windowed) {
        if (!RenderSystem::StartOffscreen(Screen::width, Screen::height)) {
            Log::Error("cannot render offscreen for --screenshot or --bench-frames");
            Engine::Shutdown();
            return 1;
        }
        Window::FitFrameToDriver();
    }
    // Waits until the renderer is settled, since the header names it.
    Log::BeginRun(RunHeader(argc, argv));
    if (!line.screenshot.empty()) Screenshot::Schedule(line.screenshot, line.screenshotAt);
    if (!line.dumpUi.empty()) UIDump::Schedule(line.dumpUi, line.screenshotAt);

    std::string scene = line.scene.empty() ? ProjectSettings::startScene() : line.scene;
    // An empty name stops the test before a load is tried, and only that case gets its message
    // here.
    if (scene.empty() || !SceneManager::LoadSceneNow(scene)) {
        if (scene.empty()) Log::Error("no scene to start: name one with --scene or set startScene in project.json");
        Engine::Shutdown();
        return 1;
    }
    DebugViews::Install();
    // The viewer is created once the scene is loaded, so that it joins the race it is to replay.
    // Moving the file out leaves the optional itself engaged, so the test of replay further down
    // still holds.
    if (replay) GameObject::Create("Replay Viewer")->AddComponent<ReplayViewer>()->file = std::move(*replay);
    bool benchFailed = false;
    // A benchmark takes precedence over the other loops, with or without a window, and quitAfter
    // is not passed to it.
    if (line.benchFrames > 0) {
        // With a replay the frames timed are the replay's, not the race start that comes before it.
        std::function<bool()> replayPlaying;
        if (replay)
            replayPlaying = [] {
                // The manager can be null when this is asked, hence the test ahead of its state.
                return ReplayManager::instance && ReplayManager::instance->replayState == ReplayState::Playing;
            };
        benchFailed = !FrameBench::Run(line.benchFrames, line.frameDt, replayPlaying);
    } else if (windowed)
        Engine::RunWindowed(line.quitAfter);
    else if (line.headless)
        Engine::RunHeadless(line.frameDt, line.quitAfter);
    else
        Engine::RunRealTime(line.frameDt, line.quitAfter);
    bool screenshotFailed = Screenshot::failed();
    Engine::Shutdown();
    return screenshotFailed || benchFailed ? 1 : 0;
}
