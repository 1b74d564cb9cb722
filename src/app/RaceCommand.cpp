#include "app/RaceCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/GameTypes.h"
#include "app/RaceRecorder.h"
#include "platform/system/Application.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/audio/AudioEngine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/json/JsonValue.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/UISystem.h"
#include "race/RaceEnums.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"

namespace {

constexpr const char* kUsage =
    "usage: pitlane race --track N --type Circuit|Checkpoints|LapKnockout|Elimination|TimeTrial|SpeedTrap|Drift "
    "--laps L --opponents K --difficulty easy|medium|hard --car C --seed S [--time-limit SECONDS] [--json FILE] "
    "[--bench] [--data-dir DIR]";
constexpr float kFrame = 1.0f / 50.0f;  // one physics step per frame

bool ToInt(const std::string& text, long long low, long long high, long long& out) {
    try {
        size_t used = 0;
        long long value = std::stoll(text, &used);
        if (used != text.size() || value < low || value > high) return false;
        out = value;
        return true;
    } catch (...) {
        return false;
    }
}

// The session's race type for the four menu types; the rest go through the stored preference.
int MenuRaceType(const std::string& type) {
    std::optional<RaceType> known = RaceTypeFromName(type);
    return known ? MenuIndexOf(*known) : -1;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

JsonValue Seconds(double value) { return JsonValue(std::round(value * 1000.0) / 1000.0); }

}  // namespace

RaceCommand::Parsed RaceCommand::Parse(const std::vector<std::string>& args) {
    Options options;
    auto fail = [](const std::string& message) { return Parsed{std::nullopt, message}; };
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& flag = args[k];
        if (flag == "--bench") {
            options.bench = true;
            continue;
        }
        static const std::vector<std::string> valued = {"--track",      "--type",    "--laps", "--opponents",
                                                        "--difficulty", "--car",     "--seed", "--time-limit",
                                                        "--json",       "--data-dir"};
        if (std::find(valued.begin(), valued.end(), flag) == valued.end()) return fail("unknown option '" + flag + "'");
        if (k + 1 >= args.size()) return fail(flag + " needs a value");
        const std::string& value = args[++k];
        long long number = 0;
        if (flag == "--track") {
            if (!ToInt(value, 0, 4, number)) return fail("--track expects 0 to 4, got '" + value + "'");
            options.track = static_cast<int>(number);
        } else if (flag == "--type") {
            if (!RaceTypeFromName(value))
                return fail(
                    "--type expects Circuit, Checkpoints, LapKnockout, Elimination, "
                    "TimeTrial, SpeedTrap or Drift, got '" +
                    value + "'");
            options.type = value;
        } else if (flag == "--laps") {
            if (!ToInt(value, 1, 100, number)) return fail("--laps expects 1 to 100, got '" + value + "'");
            options.laps = static_cast<int>(number);
        } else if (flag == "--opponents") {
            if (!ToInt(value, 1, RaceManager::kMaxRacers - 1, number))
                return fail("--opponents expects 1 to " + std::to_string(RaceManager::kMaxRacers - 1) + ", got '" +
                            value + "'");
            options.opponents = static_cast<int>(number);
        } else if (flag == "--difficulty") {
            if (GameManager::DifficultyFromName(value) < 0)
                return fail("--difficulty expects easy, medium or hard, got '" + value + "'");
            options.difficulty = value;
        } else if (flag == "--car") {
            if (!ToInt(value, 0, 1000, number)) return fail("--car expects a garage index, got '" + value + "'");
            options.car = static_cast<int>(number);
        } else if (flag == "--seed") {
            if (!ToInt(value, 0, 4294967295LL, number))
                return fail("--seed expects a whole number, got '" + value + "'");
            options.seed = static_cast<unsigned>(number);
        } else if (flag == "--time-limit") {
            double seconds = 0;
            try {
                size_t used = 0;
                seconds = std::stod(value, &used);
                if (used != value.size()) seconds = -1;
            } catch (...) {
                seconds = -1;
            }
            if (!(seconds > 0)) return fail("--time-limit expects a positive number of seconds, got '" + value + "'");
            options.timeLimit = seconds;
        } else if (flag == "--json") {
            options.json = value;
        } else {
            options.dataDir = value;
        }
    }
    return Parsed{options, ""};
}

int RaceCommand::Main(const std::vector<std::string>& args) {
    Parsed parsed = Parse(args);
    if (!parsed.options) {
        std::fprintf(stderr, "pitlane race: %s\n%s\n", parsed.error.c_str(), kUsage);
        return 2;
    }
    // A results file that cannot be written is found out before the race, not after it.
    if (!parsed.options->json.empty() && !std::ofstream(parsed.options->json, std::ios::app)) {
        std::fprintf(stderr, "pitlane race: cannot write %s\n%s\n", parsed.options->json.c_str(), kUsage);
        return 2;
    }
    return Run(*parsed.options);
}

void RaceCommand::BeforeBoot() { Input::UseNoDevices(); }

int RaceCommand::SetUp(const Options& options, RaceRecorder*& recorder) {
    Application::SetHeadless(true);
    // Nobody listens to a simulated race: no sound device, not even the loopback one, mixes its sounds.
    AudioEngine::UseNoDevice();
    // Nothing is looked at: skip culling and draw lists altogether.
    RenderSystem::enabled = false;
    UISystem::drawing = false;

    int menuType = MenuRaceType(options.type);
    if (menuType < 0) PlayerPrefs::SetString("RaceType", options.type);
    if (!SceneManager::LoadSceneNow("GamePlay2")) return 1;
    GameManager* session = GameManager::Instance;
    GamePlayHandler* handler = GamePlayHandler::Instance;
    if (!session || !handler) {
        Log::Error("pitlane race: \"GamePlay2\" holds no session or gameplay controller");
        return 1;
    }
    session->GMode = 0;
    session->track = options.track;
    session->RType = menuType;
    session->Laps = options.laps - 1;
    session->AICount = options.opponents - 1;
    session->Difficulty = GameManager::DifficultyFromName(options.difficulty);
    if (GameData* profile = handler->Profile()) profile->CharacterSelected = options.car;
    if (options.car >= static_cast<int>(handler->Player.size())) {
        Log::Error("pitlane race: --car " + std::to_string(options.car) + " is not in the garage (0 to " +
                   std::to_string(handler->Player.size() - 1) + ")");
        return 2;
    }
    if (menuType < 0 && options.track < static_cast<int>(handler->Tracks.size()) && handler->Tracks[options.track])
        if (auto* race = handler->Tracks[options.track]->GetComponent<RaceManager>()) race->loadRacePreferences = true;

    GameObject* recorderObject = GameObject::Create("Race Recorder");
    recorder = recorderObject->AddComponent<RaceRecorder>();
    return 0;
}

void RaceCommand::PlayFrame(bool& handedOver) {
    Engine::Frame(kFrame);
    RaceManager* race = RaceManager::instance;
    if (!race || handedOver) return;
    if (GameObject* player = race->playerCar.get())
        if (auto* stats = player->GetComponent<Statistics>()) {
            stats->AIMode();
            handedOver = true;
        }
}

int RaceCommand::Run(const Options& options) {
    RegisterPlatform();
    RegisterGameTypes();
    RegisterType<RaceRecorder>();

    std::filesystem::path scratch;
    EngineOptions engine;
    engine.seed = options.seed;
    engine.logFile = "-";
    if (options.dataDir.empty()) {
        std::mt19937 pick(std::random_device{}());
        scratch = std::filesystem::temp_directory_path() / ("pitlane-race-" + std::to_string(pick()));
        std::filesystem::create_directories(scratch);
        engine.dataDir = scratch.string();
    } else {
        engine.dataDir = options.dataDir;
    }
    auto cleanUp = [&] {
        if (!scratch.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);
        }
    };
    BeforeBoot();
    if (!Engine::Boot(engine)) {
        cleanUp();
        return 1;
    }
    RaceRecorder* recorder = nullptr;
    const auto loadStart = std::chrono::steady_clock::now();
    if (int status = SetUp(options, recorder)) {
        Engine::Shutdown();
        cleanUp();
        return status;
    }

    // The clock for the throughput starts once the track is built and its race set up (the first frame
    // activates the track); loading is timed on its own.
    auto wallStart = std::chrono::steady_clock::now();
    double loadSeconds = 0, simulatedBeforeClock = 0;
    bool clockRunning = false;
    bool handedOver = false;
    bool decided = false;
    const double frameLimit = (options.timeLimit + 120) / kFrame;  // the grid and countdown come first
    for (double frame = 0; frame < frameLimit; ++frame) {
        PlayFrame(handedOver);
        RaceManager* race = RaceManager::instance;
        if (!clockRunning && race) {
            wallStart = std::chrono::steady_clock::now();
            loadSeconds = std::chrono::duration<double>(wallStart - loadStart).count();
            simulatedBeforeClock = Time::time;
            clockRunning = true;
        }
        if (!race) continue;
        if (!recorder->started()) continue;
        int left = 0;
        for (const RaceRecorder::Racer& racer : recorder->racers)
            if (!racer.finished && !racer.knockedOut) ++left;
        if (!recorder->racers.empty() && (left == 0 || (race->_raceType == RaceType::Elimination && left <= 1))) {
            decided = true;
            break;
        }
        if (recorder->RaceTime() >= options.timeLimit) break;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double simulated = Time::time;
    const double simulatedTimed = simulated - simulatedBeforeClock;

    int status = 0;

    // Standing order: finishers by time, then the rest by the standings, knocked-out racers last.
    std::vector<const RaceRecorder::Racer*> order;
    for (const RaceRecorder::Racer& racer : recorder->racers) order.push_back(&racer);
    auto rankOf = [](const RaceRecorder::Racer* r) { return r->stats ? r->stats->rank : 1000; };
    std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) {
        auto group = [](const RaceRecorder::Racer* r) { return r->finished ? 0 : r->knockedOut ? 2 : 1; };
        if (group(a) != group(b)) return group(a) < group(b);
        if (group(a) == 0) return a->finishedAt < b->finishedAt;
        if (group(a) == 2) return a->knockedOutAt > b->knockedOutAt;
        return rankOf(a) < rankOf(b);
    });

    std::printf("Race on track %d, %s, %d lap(s), %zu racers, seed %u: %s\n", options.track, options.type.c_str(),
                options.laps, order.size(), options.seed, decided ? "decided" : "time limit reached");
    std::printf("%-4s %-20s %-16s %-12s %-10s %s\n", "Pos", "Name", "Vehicle", "Total", "Best lap", "Laps");
    JsonValue racers = JsonValue::MakeArray();
    for (size_t k = 0; k < order.size(); ++k) {
        const RaceRecorder::Racer& r = *order[k];
        float best = 0;
        for (float lap : r.lapTimes) best = best == 0 ? lap : std::min(best, lap);
        std::string total = r.knockedOut ? "Knocked Out" : r.finished ? RaceManager::FormatTime(r.finishedAt) : "-";
        std::printf("%-4zu %-20s %-16s %-12s %-10s %zu\n", k + 1, r.name.c_str(), r.vehicle.c_str(), total.c_str(),
                    best > 0 ? RaceManager::FormatTime(best).c_str() : "-", r.lapTimes.size());
        JsonValue entry = JsonValue::MakeObject();
        entry.Set("position", static_cast<int>(k + 1));
        entry.Set("name", r.name);
        entry.Set("vehicle", r.vehicle);
        entry.Set("player", r.player);
        entry.Set("finished", r.finished);
        entry.Set("knockedOut", r.knockedOut);
        entry.Set("knockedOutAt", r.knockedOut ? Seconds(r.knockedOutAt) : JsonValue(nullptr));
        entry.Set("totalTime", r.finished ? Seconds(r.finishedAt) : JsonValue(nullptr));
        entry.Set("bestLap", best > 0 ? Seconds(best) : JsonValue(nullptr));
        JsonValue laps = JsonValue::MakeArray();
        for (float lap : r.lapTimes) laps.Push(Seconds(lap));
        entry.Set("lapTimes", std::move(laps));
        entry.Set("respawns", r.respawns);
        racers.Push(std::move(entry));
    }
    JsonValue messages = JsonValue::MakeArray();
    for (const RaceRecorder::Message& m : recorder->messages) {
        std::printf("[%s] %s\n", RaceManager::FormatTime(m.time).c_str(), m.text.c_str());
        JsonValue entry = JsonValue::MakeObject();
        entry.Set("time", Seconds(m.time));
        entry.Set("text", m.text);
        messages.Push(std::move(entry));
    }
    if (!options.json.empty()) {
        JsonValue result = JsonValue::MakeObject();
        result.Set("track", options.track);
        result.Set("type", options.type);
        result.Set("laps", options.laps);
        result.Set("seed", static_cast<int64_t>(options.seed));
        result.Set("decided", decided);
        result.Set("simulatedSeconds", Seconds(simulated));
        result.Set("wallSeconds", Seconds(wall));
        result.Set("loadSeconds", Seconds(loadSeconds));
        result.Set("physicsSteps", static_cast<int64_t>(recorder->physicsSteps));
        result.Set("racers", std::move(racers));
        result.Set("messages", std::move(messages));
        std::ofstream out(options.json);
        out << result.Dump(2) << "\n";
        if (!out) {
            Log::Error("pitlane race: cannot write " + options.json);
            status = 1;
        }
    }
    if (options.bench) {
        std::printf("load: %s s (scene, track and racers)\n", Fixed(loadSeconds, 3).c_str());
        std::printf("bench: simulated=%s wall=%s ratio=%s steps=%lld\n", Fixed(simulatedTimed, 2).c_str(),
                    Fixed(wall, 3).c_str(), Fixed(wall > 0 ? simulatedTimed / wall : 0, 1).c_str(),
                    recorder->physicsSteps);
    }
    Engine::Shutdown();
    cleanUp();
    return status;
}
