/*
 * Runs one race from start to finish with no window and turns it into a printed table, an optional
 * JSON file, an optional replay and an exit status. Main parses and checks the options, then Run
 * boots the engine, sets up the scene, steps frames until the race is settled or a limit is hit,
 * and reports. The engine's singletons, such as RaceManager::instance, and the RaceRecorder
 * component carry the state between the steps. Results, Output and WriteReplay read that live
 * state, so they have to run before Engine::Shutdown.
 */
#include "app/RaceCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/GameTypes.h"
#include "app/RaceRecorder.h"
#include "content/TrackObject.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/audio/AudioEngine.h"
#include "platform/core/Log.h"
#include "platform/core/TextFormat.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/json/JsonUtility.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Application.h"
#include "platform/ui/UISystem.h"
#include "race/RaceEnums.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/TimeTrialConfig.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "shell/PersistentDataManager.h"
#include "vehicles/VehicleMath.h"

namespace {

// Printed above kHelp by --help. A new option needs an entry here, one in kHelp and a branch in
// Parse.
constexpr const char* kUsage =
    "usage: pitlane race [--track N] [--type TYPE] [--laps L] [--opponents K] [--difficulty D] [--car C] [--seed S] "
    "[--time-limit SECONDS] [--json FILE] [--replay FILE] [--bench] [--data-dir DIR]";

// The ranges and defaults below are plain text, while the checks live in Parse, so a changed limit
// has to be changed in both places.
constexpr const char* kHelp =
    "Simulates one race on the \"GamePlay2\" scene without a window, every car (yours too) driven by the AI,\n"
    "and prints the final standings and the race's messages.\n"
    "\n"
    "  --track N           track 0 to 4 (default 0)\n"
    "  --type TYPE         Circuit, Checkpoints, LapKnockout, Elimination, TimeTrial, SpeedTrap or Drift\n"
    "                      (default Circuit)\n"
    "  --laps L            laps, 1 to 100 (default 3); a lap knock-out race runs one lap fewer than it has racers\n"
    "  --opponents K       AI cars, 1 to 99 (default 3)\n"
    "  --difficulty D      easy, medium or hard (default medium)\n"
    "  --car C             your car by garage index (default: the one the profile has chosen)\n"
    "  --seed S            random seed, 0 to 4294967295 (default 1): the same seed races the same race\n"
    "  --time-limit S      seconds of race time before giving up on an undecided race (default 3600)\n"
    "  --json FILE         also write the results to FILE as JSON\n"
    "  --replay FILE       also write the race's replay to FILE (watch it with pitlane --replay FILE)\n"
    "  --bench             print the load time, the simulation's speed against the wall clock and the peak\n"
    "                      memory (with what the replay's recording takes of it)\n"
    "  --data-dir DIR      the save folder to race on (default: a fresh one, removed afterwards)\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 the race was decided; 1 the program could not run or write its results; 2 bad options,\n"
    "or a scene or track that cannot be raced; 3 the time limit came before the race was decided.\n";

constexpr float kFrame = 1.0f / 50.0f;  // one physics step per frame

// Whole numbers as typed: digits with an optional minus, nothing around them.
bool ToInt(const std::string& text, long long low, long long high, long long& out) {
    // A leading minus is skipped before the digit check, so "-5" gets as far as the range test,
    // while "-" alone and "" fail on their size here.
    const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) return false;
    // Digits alone can still be too large for a long long; std::stoll then throws, which counts as
    // a bad value like any other. On failure out keeps its old value.
    try {
        long long value = std::stoll(text);
        if (value < low || value > high) return false;
        out = value;
        return true;
    } catch (...) {
        return false;
    }
}

// The session's race type for the four menu types; the rest go through the stored preference.
int MenuRaceType(const std::string& type) {
    // -1 sends SetUp down the stored-preference path, whether the name is unknown or its type has
    // no menu index.
    std::optional<RaceType> known = RaceTypeFromName(type);
    return known ? MenuIndexOf(*known) : -1;
}

// Formats with a fixed number of decimals, so 2.5 with 3 decimals gives "2.500". snprintf cuts off
// anything beyond the 64-byte buffer rather than overrunning it.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Divisor for the memory line of --bench, so its MB are 1048576 bytes each.
constexpr double kMegabyte = 1024.0 * 1024.0;

// The most memory the process has held in RAM so far (the kernel's high-water mark), in bytes; 0 where the
// system does not say.
double PeakResidentBytes() {
    // The line reads like "VmHWM:   20480 kB". The number starts after the 6 characters of the
    // label, strtod skips the blanks and stops at the unit, and the factor 1024 turns kB into
    // bytes: 20480 becomes 20971520, which is 20.0 MB.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
    return 0;
}

// What the replay's recording holds: every racer's recorded steps. Only the steps written take up RAM;
// the room reserved ahead for the rest of the race is never touched.
double ReplayRecordingBytes() {
    // With no replay manager nothing was recorded, and the figure is 0 instead of an error.
    const ReplayManager* replay = ReplayManager::instance;
    if (!replay) return 0;
    double bytes = 0;
    // Counts size() and not capacity(), which keeps the reserved but unwritten steps out of the
    // sum.
    for (const ReplayManager::Racer& racer : replay->racers)
        bytes += static_cast<double>(racer.vehicleState.size() * sizeof(VehicleState) +
                                     racer.motorbikeChassisState.size() * sizeof(MotorbikeChassisState));
    return bytes;
}

}  // namespace

// Walks the arguments once from left to right and stops at the first bad one. The result holds
// either options or an error message. An option given twice keeps its last value.
RaceCommand::Parsed RaceCommand::Parse(const std::vector<std::string>& args) {
    Options options;
    auto fail = [](const std::string& message) { return Parsed{std::nullopt, message}; };
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& flag = args[k];
        if (flag == "--bench") {
            options.bench = true;
            continue;
        }
        // Help ends the parsing at once, so whatever follows it is not checked, but a bad option
        // before it has already failed.
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            return Parsed{options, ""};
        }
        // These options take the next argument as their value. Each one here needs its own branch
        // below, because the last else takes whatever is left as --data-dir.
        static const std::vector<std::string> valued = {"--track",      "--type",     "--laps",  "--opponents",
                                                        "--difficulty", "--car",      "--seed",  "--time-limit",
                                                        "--json",       "--data-dir", "--replay"};
        if (std::find(valued.begin(), valued.end(), flag) == valued.end()) return fail("unknown option '" + flag + "'");
        if (k + 1 >= args.size()) return fail(flag + " needs a value");
        // Moves k onto the value, so the loop's own increment then goes on to the next option. The
        // check above guarantees that the value exists.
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
            // The name is kept as text because SetUp may store it as a preference and the results
            // print it.
            options.type = value;
        } else if (flag == "--laps") {
            if (!ToInt(value, 1, 100, number)) return fail("--laps expects 1 to 100, got '" + value + "'");
            options.laps = static_cast<int>(number);
        } else if (flag == "--opponents") {
            // One place in the field belongs to the player's car, hence kMaxRacers - 1.
            if (!ToInt(value, 1, RaceManager::kMaxRacers - 1, number))
                return fail("--opponents expects 1 to " + std::to_string(RaceManager::kMaxRacers - 1) + ", got '" +
                            value + "'");
            options.opponents = static_cast<int>(number);
        } else if (flag == "--difficulty") {
            if (GameManager::DifficultyFromName(value) < 0)
                return fail("--difficulty expects easy, medium or hard, got '" + value + "'");
            options.difficulty = value;
        } else if (flag == "--car") {
            // This is only a coarse bound. The garage's real size is known once the scene is
            // loaded, and SetUp checks the index against it.
            if (!ToInt(value, 0, 1000, number)) return fail("--car expects a garage index, got '" + value + "'");
            options.car = static_cast<int>(number);
        } else if (flag == "--seed") {
            // The upper bound is the largest 32-bit unsigned value, so the cast below loses
            // nothing.
            if (!ToInt(value, 0, 4294967295LL, number))
                return fail("--seed expects a whole number, got '" + value + "'");
            options.seed = static_cast<unsigned>(number);
        } else if (flag == "--time-limit") {
            // Each way of failing leaves -1 here, so the single check further down reports them
            // all.
            double seconds = -1;
            // std::stod would also take "inf", "nan", hexadecimal and leading blanks; this
            // character filter keeps them out. "1e3" passes and means 1000 seconds.
            if (!value.empty() && value.find_first_not_of("0123456789.eE+-") == std::string::npos) {
                try {
                    size_t used = 0;
                    seconds = std::stod(value, &used);
                    // stod stops at the first character it cannot use: for "5-" it reads 1 of 2
                    // characters, and the value is refused.
                    if (used != value.size()) seconds = -1;
                } catch (...) {
                    seconds = -1;
                }
            }
            if (!(seconds > 0) || !std::isfinite(seconds))
                return fail("--time-limit expects a positive number of seconds, got '" + value + "'");
            options.timeLimit = seconds;
        } else if (flag == "--replay") {
            if (value.empty()) return fail("--replay expects a file name, got ''");
            options.replay = value;
        } else if (flag == "--json") {
            if (value.empty()) return fail("--json expects a file name, got ''");
            options.json = value;
        } else {
            // Empty would mean "a fresh folder" and quietly save nowhere the caller looks.
            if (value.empty()) return fail("--data-dir expects a folder, got ''");
            options.dataDir = value;
        }
    }
    return Parsed{options, ""};
}

// Returns an empty string when the paths can be used, else the message to print. A data folder
// that does not exist yet passes. The error_code overloads keep a failed file system query from
// throwing.
std::string RaceCommand::CheckPaths(const Options& options) {
    std::error_code error;
    if (!options.dataDir.empty() && std::filesystem::exists(options.dataDir, error) &&
        !std::filesystem::is_directory(options.dataDir, error))
        return "--data-dir " + options.dataDir + " is not a folder";
    if (!options.json.empty() && std::filesystem::is_directory(options.json, error))
        return "--json " + options.json + " is a folder, not a file";
    if (!options.replay.empty() && std::filesystem::is_directory(options.replay, error))
        return "--replay " + options.replay + " is a folder, not a file";
    return "";
}

// Returns the process's exit status. The cheap checks come first, so bad options end the command
// with 2 before the engine is booted.
int RaceCommand::Main(const std::vector<std::string>& args) {
    Parsed parsed = Parse(args);
    if (!parsed.options) {
        std::fprintf(stderr, "pitlane race: %s (pitlane race --help lists the options)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::printf("%s\n\n%s", kUsage, kHelp);
        return 0;
    }
    if (std::string error = CheckPaths(*parsed.options); !error.empty()) {
        std::fprintf(stderr, "pitlane race: %s\n", error.c_str());
        return 2;
    }
    // A results file that cannot be written is found out before the race, not after it.
    if (!parsed.options->json.empty() && !std::ofstream(parsed.options->json, std::ios::app)) {
        // The test opens the file for appending, which leaves existing contents alone but creates
        // the file if it is missing. Output later opens it again and replaces the contents.
        std::fprintf(stderr, "pitlane race: cannot write %s\n", parsed.options->json.c_str());
        return 2;
    }
    return Run(*parsed.options);
}

// Called by Boot just before Engine::Boot, so the choice of no input devices is in place when the
// engine starts.
void RaceCommand::BeforeBoot() { Input::UseNoDevices(); }

// Loads the scene and fills in the session the way the options ask. Returns 0, or the exit status
// 2 when the race cannot be set up; recorder is assigned only on success. The switches for sound
// and drawing are set before the scene loads, and the session is filled before the first frame,
// which activates the track.
int RaceCommand::SetUp(const Options& options, RaceRecorder*& recorder) {
    Application::SetHeadless(true);
    // Nobody listens to a simulated race: no sound device, not even the loopback one, mixes its sounds,
    // and no voices are kept for them (a big field would fill every voice for nothing).
    AudioEngine::KeepNoVoices();
    // Nothing is looked at: skip culling and draw lists altogether, and the callbacks that only pose
    // what would be drawn (markers, cameras, drivers' rigs, particles).
    Engine::SetDrawing(false);
    UISystem::drawing = false;

    if (!SceneManager::LoadSceneNow("GamePlay2")) return 2;
    // Nor is any of the track drawn: the tracks build their solid parts only (roads, walls, ground and
    // triggers), no render meshes, scenery or dressing. The chosen track builds when it is first activated.
    for (TrackObject* track : Object::FindObjectsOfType<TrackObject>(true)) track->buildVisuals = false;
    // Both controllers come with the scene, so they can be looked up only after the load above.
    GameManager* session = GameManager::Instance;
    GamePlayHandler* handler = GamePlayHandler::Instance;
    if (!session || !handler) {
        Log::Error("pitlane race: \"GamePlay2\" holds no session or gameplay controller");
        return 2;
    }
    // Every option is checked before anything reaches the save folder.
    if (options.car && (*options.car >= static_cast<int>(handler->Player.size()) || !handler->Player[*options.car])) {
        // A garage slot can also be empty, so an index within the range is still refused when its
        // entry is null.
        Log::Error("pitlane race: --car " + std::to_string(*options.car) + " is not in the garage (0 to " +
                   std::to_string(static_cast<int>(handler->Player.size()) - 1) + ")");
        // Quitting saves the profile, which has not even been read yet: nothing is saved.
        for (PersistentDataManager* store : Object::FindObjectsOfType<PersistentDataManager>(true))
            Object::DestroyImmediate(store);
        return 2;
    }
    // A type without a menu index needs three things together: its name in the "RaceType"
    // preference, RType left at -1, and loadRacePreferences set on the track's race below.
    const int menuType = MenuRaceType(options.type);
    if (menuType < 0) PlayerPrefs::SetString("RaceType", options.type);
    session->GMode = 0;
    session->track = options.track;
    session->RType = menuType;
    // Laps and AICount are stored one lower than the number asked for: the defaults of 3 laps and
    // 3 opponents become 2 and 2. Results and RaceLoop use the options' own count.
    session->Laps = options.laps - 1;
    session->AICount = options.opponents - 1;
    session->Difficulty = GameManager::DifficultyFromName(options.difficulty);
    if (options.car) {
        // The car of this race only: the profile, read as the scene starts, keeps its own choice.
        GameData* choice = GameObject::Create("Race Car Choice")->AddComponent<GameData>();
        // This GameData sits on an object of its own and is handed to the handler, which leaves
        // the profile's GameData untouched.
        choice->CharacterSelected = *options.car;
        handler->Gdata = choice;
    }
    if (menuType < 0 && options.track < static_cast<int>(handler->Tracks.size()) && handler->Tracks[options.track])
        if (auto* race = handler->Tracks[options.track]->GetComponent<RaceManager>()) race->loadRacePreferences = true;

    // The recorder is created before the first frame is played, so it is in the scene from the
    // start of the race.
    GameObject* recorderObject = GameObject::Create("Race Recorder");
    recorder = recorderObject->AddComponent<RaceRecorder>();
    return 0;
}

// Advances the engine by one step and puts the player's car under AI control. As long as there is
// no race or no player car, handedOver stays false and the next frame tries again.
void RaceCommand::PlayFrame(bool& handedOver) {
    Engine::Frame(kFrame);
    RaceManager* race = RaceManager::instance;
    if (!race || handedOver) return;
    if (GameObject* player = race->playerCar.get())
        if (auto* stats = player->GetComponent<Statistics>()) {
            stats->AIMode();
            // The time trial's run-up hands the car to the player at the line: take it back once it has.
            handedOver = !player->GetComponent<TimeTrialConfig>();
        }
}

// Registers the types, picks the data folder and boots the engine. Registration comes first so
// that the engine starts with the types known. If it returns false, scratch may already name a
// folder, which the caller must remove.
bool RaceCommand::Boot(const Options& options, std::string& scratch) {
    RegisterPlatform();
    RegisterGameTypes();
    RegisterType<RaceRecorder>();

    EngineOptions engine;
    engine.seed = options.seed;
    engine.logFile = "-";
    if (options.dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-race-XXXXXX").string();
        // mkdtemp replaces the six X's in place and creates the folder under that unique name, so
        // it needs the string's own writable buffer. Simultaneous runs therefore get separate
        // folders.
        if (!mkdtemp(pattern.data())) {
            Log::Error("pitlane race: cannot make a scratch folder for the save data in " +
                       std::filesystem::temp_directory_path().string());
            return false;
        }
        // Set only after the folder was made, and never to a folder given by --data-dir. Run
        // deletes whatever is named here.
        scratch = pattern;
        engine.dataDir = scratch;
    } else {
        engine.dataDir = options.dataDir;
    }
    BeforeBoot();
    return Engine::Boot(engine);
}

// Plays frames until the race is decided, its time limit is reached, the set-up proves to have
// failed or the frame limit runs out. The last one ends the loop even if the race never starts and
// its clock stands still.
RaceCommand::Outcome RaceCommand::RaceLoop(const Options& options, RaceRecorder& recorder,
                                           std::chrono::steady_clock::time_point loadStart) {
    // The clock for the throughput starts once the track is built and its race set up (the first frame
    // activates the track); loading is timed on its own.
    Outcome outcome;
    // A first value in case no race ever appears; it is replaced when the throughput clock starts.
    auto wallStart = std::chrono::steady_clock::now();
    double simulatedBeforeClock = 0;
    bool clockRunning = false;
    bool handedOver = false;
    // The default limit of 3600 s gives (3600 + 120) * 50, about 186000 frames. Limit and counter
    // are doubles because --time-limit may be far larger than an integer can hold.
    const double frameLimit = (options.timeLimit + 120) / kFrame;  // the grid and countdown come first
    for (double frame = 0; frame < frameLimit; ++frame) {
        PlayFrame(handedOver);
        RaceManager* race = RaceManager::instance;
        // By now the chosen track is built and its race has placed the grid, or never will.
        if (frame == kSetUpFrames) {
            // Checked on this one frame only: earlier the grid may not be filled yet, and a failed
            // set-up would otherwise run on to the frame limit.
            outcome.failure = SetUpFailure(options);
            if (!outcome.failure.empty()) break;
        }
        // Taken after the first frame that has a race, so that frame counts as loading. Its
        // simulated time is noted too and subtracted at the end, so the speed compares the same
        // stretch on both clocks.
        if (!clockRunning && race) {
            wallStart = std::chrono::steady_clock::now();
            outcome.loadSeconds = std::chrono::duration<double>(wallStart - loadStart).count();
            simulatedBeforeClock = Time::time;
            clockRunning = true;
        }
        if (!race) continue;
        if (!recorder.started()) continue;
        // Counts the racers still driving, those neither finished nor knocked out.
        int left = 0;
        for (const RaceRecorder::Racer& racer : recorder.racers)
            if (!racer.finished && !racer.knockedOut) ++left;
        // An empty list would also give left == 0, hence the first test. An elimination is settled
        // with one car remaining: of 4 racers with 3 knocked out, left is 1 and the race is over.
        if (!recorder.racers.empty() && (left == 0 || (race->_raceType == RaceType::Elimination && left <= 1))) {
            outcome.decided = true;
            break;
        }
        // A time trial's laps never run out: it is over once the player has driven the laps asked for.
        if (race->_raceType == RaceType::TimeTrial)
            for (const RaceRecorder::Racer& racer : recorder.racers)
                if (racer.player && static_cast<int>(racer.lapTimes.size()) >= options.laps) outcome.decided = true;
        if (outcome.decided) break;
        // Tested after the decision, so a race settled on the very frame that reaches the limit
        // still counts as decided.
        if (recorder.RaceTime() >= options.timeLimit) break;
    }
    outcome.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    outcome.simulatedSeconds = Time::time;
    outcome.simulatedTimed = outcome.simulatedSeconds - simulatedBeforeClock;
    return outcome;
}

// Returns why the race cannot be run, or an empty string when it is ready. RaceLoop hands the text
// on in outcome.failure.
std::string RaceCommand::SetUpFailure(const Options& options) {
    const std::string track = "track " + std::to_string(options.track);
    RaceManager* race = RaceManager::instance;
    if (!race) return "there is no race on " + track;
    int controllers = 0;
    // Only controllers in the current race's own scene count, and that race is one of them, so
    // exactly 1 is the normal result.
    for (RaceManager* other : Object::FindObjectsOfType<RaceManager>())
        if (other->gameObject()->sceneHandle() == race->gameObject()->sceneHandle()) ++controllers;
    if (controllers > 1) return std::to_string(controllers) + " race controllers are active at once";
    // The grid is only filled once the route, grid and player car were all found.
    if (race->spawnpoints.empty() || !race->playerCar) return "the race on " + track + " could not be set up";
    return "";
}

// Sorts the recorded racers into the final order and copies them into the result that is both
// printed and written as JSON. The ranks are read through each racer's stats, so the scene must
// still be alive.
RaceCommandResult RaceCommand::Results(const Options& options, const RaceRecorder& recorder, const Outcome& outcome) {
    auto ms = [](double seconds) { return RaceCommandResult::Seconds(seconds); };
    // The race's own final standings. Finishers by time, then the rest as the standings placed them,
    // knocked-out racers last, the latest out first; but a speed-trap race ranks everyone still in it by
    // the speeds they took through the traps, and a drift race by points, finished or not.
    const RaceManager* race = RaceManager::instance;
    // The running race's type is preferred to the requested one, which serves only when no race
    // exists.
    const RaceType type = race ? race->_raceType : RaceTypeFromName(options.type).value_or(RaceType::Circuit);
    // The sort moves pointers only; the recorder's own list keeps its order and must outlive them.
    std::vector<const RaceRecorder::Racer*> order;
    for (const RaceRecorder::Racer& racer : recorder.racers) order.push_back(&racer);
    // A racer without statistics gets 1000, which places it behind those with a lower rank.
    auto rankOf = [](const RaceRecorder::Racer* r) { return r->stats ? r->stats->rank : 1000; };
    auto score = [&](const RaceRecorder::Racer* r) {
        return type == RaceType::SpeedTrap ? r->speedRecord : type == RaceType::Drift ? r->driftPoints : 0.0f;
    };
    const bool byScore = type == RaceType::SpeedTrap || type == RaceType::Drift;
    // In a circuit race with A finishing at 95 s, B at 90 s, C still driving, D out at 60 s and E
    // out at 30 s, the order is B, A, C, D, E. Complete ties keep the recorder's order because the
    // sort is stable.
    std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) {
        // Group 0 comes first and 2 last. In races ranked by score, unfinished racers share group
        // 0 with the finishers, so a better score can beat a finished race.
        auto group = [&](const RaceRecorder::Racer* r) { return r->knockedOut ? 2 : byScore || r->finished ? 0 : 1; };
        if (group(a) != group(b)) return group(a) < group(b);
        if (group(a) == 2) return a->knockedOutAt > b->knockedOutAt;
        if (byScore && score(a) != score(b)) return score(a) > score(b);
        // Matters only for equal scores in a race ranked by score; in the other types the groups
        // have already separated finishers from the rest.
        if (a->finished != b->finished) return a->finished;
        if (a->finished) return a->finishedAt < b->finishedAt;
        return rankOf(a) < rankOf(b);
    });

    RaceCommandResult result;
    result.track = options.track;
    result.type = options.type;
    // The laps raced, which the race type may have settled otherwise (a knock-out race runs one lap
    // fewer than it has racers).
    result.laps = recorder.laps > 0 ? recorder.laps : options.laps;
    result.seed = options.seed;
    result.decided = outcome.decided;
    result.simulatedSeconds = ms(outcome.simulatedSeconds);
    result.wallSeconds = ms(outcome.wallSeconds);
    result.loadSeconds = ms(outcome.loadSeconds);
    result.physicsSteps = recorder.physicsSteps;
    for (size_t k = 0; k < order.size(); ++k) {
        const RaceRecorder::Racer& r = *order[k];
        // 0 stands for no lap yet. Laps of 62.5, 60.1 and 61.0 take it to 62.5, 60.1 and 60.1;
        // with no laps it stays 0 and bestLap is left unset.
        float best = 0;
        for (float lap : r.lapTimes) best = best == 0 ? lap : std::min(best, lap);
        RaceCommandResult::Racer entry;
        entry.position = static_cast<int>(k + 1);
        entry.name = r.name;
        entry.vehicle = r.vehicle;
        entry.player = r.player;
        entry.finished = r.finished;
        entry.knockedOut = r.knockedOut;
        // The times are filled in only when the event took place. Output prints a dash for an
        // unset total or best lap.
        if (r.knockedOut) entry.knockedOutAt = ms(r.knockedOutAt);
        if (r.finished) entry.totalTime = ms(r.finishedAt);
        if (best > 0) entry.bestLap = ms(best);
        for (float lap : r.lapTimes) entry.lapTimes.push_back(ms(lap));
        entry.respawns = r.respawns;
        // Other race types leave the score empty, and Output shows its score column only if some
        // racer has one.
        if (type == RaceType::SpeedTrap)
            entry.score = TextFormat::Float(r.speedRecord) + " " + VehicleMath::SpeedUnitLabel(r.speedUnit);
        else if (type == RaceType::Drift)
            entry.score = TextFormat::N0(r.driftPoints) + " points";
        result.racers.push_back(std::move(entry));
    }
    for (const RaceRecorder::Message& m : recorder.messages) result.messages.push_back({ms(m.time), m.text});
    return result;
}

// Prints the table, the messages and the --bench figures, and writes the JSON file. Returns 1 if
// that file could not be written, else 0; an undecided race is left for Run to turn into a status.
int RaceCommand::Output(const Options& options, const RaceCommandResult& result, const Outcome& outcome) {
    std::printf("Race on track %d, %s, %d lap(s), %zu racers, seed %u: %s\n", options.track, options.type.c_str(),
                result.laps, result.racers.size(), options.seed, result.decided ? "decided" : "time limit reached");
    const bool scored = std::any_of(result.racers.begin(), result.racers.end(),
                                    [](const RaceCommandResult::Racer& r) { return !r.score.empty(); });
    std::printf("%-4s %-20s %-16s %-12s %-10s %s\n", "Pos", "Name", "Vehicle", "Total", "Best lap",
                scored ? "Laps Score" : "Laps");
    for (const RaceCommandResult::Racer& r : result.racers) {
        // Being knocked out is tested first, so it is shown in place of a time even if one is set.
        std::string total = r.knockedOut  ? "Knocked Out"
                            : r.totalTime ? RaceManager::FormatTime(static_cast<float>(*r.totalTime))
                                          : "-";
        std::string laps = std::to_string(r.lapTimes.size());
        // Pads the count to the width of "Laps " in the heading, so "3" becomes five characters
        // and the score starts under its title. A longer count still gets one blank after it.
        if (scored) laps.resize(std::max<size_t>(laps.size() + 1, 5), ' ');
        std::printf("%-4d %-20s %-16s %-12s %-10s %s%s\n", r.position, r.name.c_str(), r.vehicle.c_str(), total.c_str(),
                    r.bestLap ? RaceManager::FormatTime(static_cast<float>(*r.bestLap)).c_str() : "-", laps.c_str(),
                    r.score.c_str());
    }
    for (const RaceCommandResult::Message& m : result.messages)
        std::printf("[%s] %s\n", RaceManager::FormatTime(static_cast<float>(m.time)).c_str(), m.text.c_str());
    int status = 0;
    if (!options.json.empty()) {
        // Opened without append, so results from an earlier run are replaced.
        std::ofstream out(options.json);
        out << JsonUtility::ToJsonIndented(result, 2) << "\n";
        if (!out) {
            Log::Error("pitlane race: cannot write " + options.json);
            status = 1;
        }
    }
    if (options.bench) {
        std::printf("load: %s s (scene, track and racers)\n", Fixed(outcome.loadSeconds, 3).c_str());
        // The ratio is simulated seconds per wall second: 200 simulated in 4 gives 50.0. A wall
        // time of 0 prints 0.0 instead of dividing by it.
        std::printf("bench: simulated=%s wall=%s ratio=%s steps=%lld\n", Fixed(outcome.simulatedTimed, 2).c_str(),
                    Fixed(outcome.wallSeconds, 3).c_str(),
                    Fixed(outcome.wallSeconds > 0 ? outcome.simulatedTimed / outcome.wallSeconds : 0, 1).c_str(),
                    static_cast<long long>(result.physicsSteps));
        std::printf("bench: %s\n", Physics::StepProfileLine().c_str());
        // Where the system reports no peak, it is 0 and the difference below would be negative;
        // std::max holds it at 0.
        const double peak = PeakResidentBytes(), replay = ReplayRecordingBytes();
        std::printf("bench: memory peak=%s MB replay=%s MB without-replay=%s MB\n", Fixed(peak / kMegabyte, 1).c_str(),
                    Fixed(replay / kMegabyte, 1).c_str(), Fixed(std::max(0.0, peak - replay) / kMegabyte, 1).c_str());
    }
    return status;
}

// Writes the recording still held by the replay manager. Returns false after logging the reason,
// which Run turns into status 1.
bool RaceCommand::WriteReplay(const Options& options) {
    ReplayManager* replay = ReplayManager::instance;
    // The first racer stands for the recording as a whole: without steps for it, there is nothing
    // to write.
    if (!replay || !RaceManager::instance || replay->racers.empty() || replay->racers.front().vehicleState.empty()) {
        Log::Error("pitlane race: this race recorded no replay, so " + options.replay + " was not written");
        return false;
    }
    const ReplayFile file = ReplayFile::FromRecording(*replay, options.track, RaceManager::BestTimeKeySuffix());
    if (std::string error = file.Write(options.replay); !error.empty()) {
        Log::Error("pitlane race: " + error);
        return false;
    }
    return true;
}

// Owns the engine's life from boot to shutdown and returns the exit status. After a successful
// boot, both ways out remove the log sink, shut the engine down and then delete the scratch
// folder. That order matters because quitting still saves the profile into the data folder.
int RaceCommand::Run(const Options& options) {
    std::string scratch;
    // An empty scratch means that the caller's own folder is in use or none was made, and nothing
    // is deleted. Errors are ignored so that a failed removal does not change the exit status.
    auto cleanUp = [&] {
        if (!scratch.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);
        }
    };
    if (!Boot(options, scratch)) {
        cleanUp();
        return 1;
    }
    // The first error of the set-up is what a failed set-up is reported with.
    std::string firstError;
    // The sink refers to the local firstError, so it must be removed before this function returns.
    const int errors = Log::AddSink([&](LogLevel level, const std::string& text) {
        if (level == LogLevel::Error && firstError.empty()) firstError = text;
    });
    RaceRecorder* recorder = nullptr;
    // Started before SetUp, so the load time covers the scene as well as the building of the
    // track.
    const auto loadStart = std::chrono::steady_clock::now();
    // A nonzero status leaves the recorder null, so the race loop below must not be reached.
    if (int status = SetUp(options, recorder)) {
        Log::RemoveSink(errors);
        Engine::Shutdown();
        cleanUp();
        return status;
    }
    const Outcome outcome = RaceLoop(options, *recorder, loadStart);
    Log::RemoveSink(errors);
    int status = 0;
    if (!outcome.failure.empty()) {
        // The general reason comes first and the first logged error, if there was one, follows
        // after a colon.
        std::fprintf(stderr, "pitlane race: %s%s\n", outcome.failure.c_str(),
                     firstError.empty() ? "" : (": " + firstError).c_str());
        status = 2;
    } else {
        status = Output(options, Results(options, *recorder, outcome), outcome);
        // An undecided race still gets its table, JSON and replay. A failed write gives 1 and
        // takes precedence over the 3 for the time limit.
        if (status == 0 && !options.replay.empty() && !WriteReplay(options)) status = 1;
        if (status == 0 && !outcome.decided) {
            std::fprintf(stderr, "pitlane race: %s s of race time went by and the race was not decided\n",
                         TextFormat::Double(options.timeLimit).c_str());
            status = 3;
        }
    }
    Engine::Shutdown();
    cleanUp();
    return status;
}
