/*
 * Damages well-formed data texts in repeatable ways, passes them to one chosen reader and sorts
 * the result into a short label. A case normally goes from Seed through Mutate to Run, and its
 * outcome then to Kind. The caller owns the random state, so the same starting state and seed text
 * give the same mutations again. Several readers load into state shared by the whole process, so
 * the destructor reloads the shipped files, and one profile component serves all profile cases of
 * an object.
 */
#include "fuzz/ReaderFuzz.h"

#include <filesystem>
#include <fstream>

#include "content/TrackDefinition.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/SceneFile.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Settings.h"
#include "shell/GameData.h"
#include "shell/PersistentDataManager.h"
#include "support/LogCapture.h"

namespace {

// If the file cannot be read, the seed falls back to an empty JSON object, so mutation still has a
// valid document to start from.
std::string Shipped(const std::string& relative) {
    auto text = Assets::ReadText(Assets::Path(relative));
    return text ? *text : std::string("{}");
}

// Each call moves the caller's state on by one step, so keeping the state from before a case is
// enough to repeat it.
uint64_t Next(uint64_t& state) {
    // splitmix64: small, seedable, the same on every machine.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    // Unsigned multiplication wraps by definition, so overflow here is part of the mixing and not
    // undefined behaviour.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Gives a value from 0 to n - 1. For n = 0 it returns 0 without a draw, which avoids a modulo by
// zero. Callers that want a position which may also be the end pass size() + 1.
size_t Below(uint64_t& state, size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next(state) % n); }

// Pieces that broke or could break readers: huge and fractional numbers where whole ones belong, wrong types,
// deep nesting, bytes that are not text.
const std::vector<std::string>& Nonsense() {
    // Several numbers sit just past a type's range: 4294967297 is 2^32 + 1 and would turn into 1
    // if cut to 32 bits, and 18446744073709551616 is 2^64. The last piece gives its length
    // explicitly, because a string built from the bare literal would stop at the NUL and be empty.
    static const std::vector<std::string> pieces = {"4294967297",
                                                    "-3",
                                                    "1e30",
                                                    "-1e308",
                                                    "1e999",
                                                    "0.5",
                                                    "-0",
                                                    "9223372036854775808",
                                                    "18446744073709551616",
                                                    "true",
                                                    "null",
                                                    "\"\"",
                                                    "[]",
                                                    "{}",
                                                    "\"\\u0000\"",
                                                    "\"\xff\xfe\"",
                                                    "\"../../etc/passwd\"",
                                                    "\"/etc/passwd\"",
                                                    std::string(3000, '[') + std::string(3000, ']'),
                                                    std::string(600, '{'),
                                                    "{\"ref\": \"\"}",
                                                    "{\"prefab\": \"../x\"}",
                                                    "[1, 2,",
                                                    "\"\\ud800\"",
                                                    std::string("\0", 1)};
    return pieces;
}

}  // namespace

// This list is kept by hand beside the enum: a new reader left out here is skipped by any loop
// over All().
const std::vector<ReaderFuzz::Reader>& ReaderFuzz::All() {
    static const std::vector<Reader> all = {Reader::Json,     Reader::Profile, Reader::Scene,
                                            Reader::Prefab,   Reader::Track,   Reader::Project,
                                            Reader::Settings, Reader::Input,   Reader::InputScript};
    return all;
}

// The switch has no default, so a compiler can warn when a new reader lacks a name. The "?"
// answers values outside the enum.
const char* ReaderFuzz::Name(Reader reader) {
    switch (reader) {
        case Reader::Json:
            return "json";
        case Reader::Profile:
            return "profile";
        case Reader::Scene:
            return "scene";
        case Reader::Prefab:
            return "prefab";
        case Reader::Track:
            return "track";
        case Reader::Project:
            return "project";
        case Reader::Settings:
            return "settings";
        case Reader::Input:
            return "input";
        case Reader::InputScript:
            return "inputscript";
    }
    return "?";
}

// Json and Project start from the same file but reach different code in Run: the plain parser and
// the project loader. Profile and InputScript carry their text inline instead of reading a file.
std::string ReaderFuzz::Seed(Reader reader) {
    switch (reader) {
        case Reader::Json:
            return Shipped("project.json");
        case Reader::Profile:
            return R"({"LevelCompleted":0,"CharacterSelected":2,"CharacterCompleted":[true,true,false,true,false,false],)"
                   R"("Coins":1200,"TotalScores":0,"PlayerName":null,"SetPlayerName":false,"FirstTime":true,)"
                   R"("FirstPriorityPause":"Admob","MainBanner":true,"RewardedVideoServer":true})";
        case Reader::Scene:
            return Shipped("scenes/Demo.scene.json");
        case Reader::Prefab:
            return Shipped("prefabs/shell/GameData.prefab.json");
        case Reader::Track:
            return Shipped("tracks/track0_harbour_loop.track.json");
        case Reader::Project:
            return Shipped("project.json");
        case Reader::Settings:
            return Shipped("settings.json");
        case Reader::Input:
            return Shipped("input.json");
        case Reader::InputScript:
            return R"({"events": [{"t": 0.5, "key": "UpArrow", "down": true}, {"t": 1, "axis": "Horizontal", )"
                   R"("value": -1}, {"t": 1.5, "key": "UpArrow", "down": false}]})";
    }
    return "{}";
}

// The scratch directory must already exist, since opening an output file does not create folders.
ReaderFuzz::ReaderFuzz(std::string scratchDir) : scratch_(std::move(scratchDir)) {
    GameObject* object = GameObject::Create("FuzzProfile");
    GameData* data = object->AddComponent<GameData>();
    data->CharacterCompleted = {true, false, false, false, false, false};
    profile_ = object->AddComponent<PersistentDataManager>();
    // The manager needs its data object linked before the first profile case calls LoadData.
    profile_->gameData = data;
}

// Project, settings and input cases may have left mutated values loaded, and code that runs later
// in the same process would meet them.
ReaderFuzz::~ReaderFuzz() {
    ProjectSettings::Load(Assets::Path("project.json"));
    Settings::Load(Assets::Path("settings.json"), "");
    Input::LoadAxes(Assets::Path("input.json"));
}

// Readers report in different ways: through a result object, an error string, or a return value
// plus the log. Each case brings its reader's way into the same Outcome.
ReaderFuzz::Outcome ReaderFuzz::Run(Reader reader, const std::string& text) {
    Outcome outcome;
    // The capture has to exist before the reader runs, because some refusals are visible only as
    // logged errors.
    LogCapture log;
    // Serves readers that explain themselves in the log. A refusal without a logged error leaves
    // the text empty, which Kind later counts as "refused: other".
    auto fromLog = [&](bool ok) {
        outcome.read = ok;
        auto errors = log.Texts(LogLevel::Error);
        if (!ok && !errors.empty()) outcome.error = errors.front();
    };
    auto file = [&](const char* name) {
        std::string path = (std::filesystem::path(scratch_) / name).string();
        // Binary mode keeps line ends and odd bytes as they are. The stream is a temporary, so the
        // file is flushed and closed at the end of this statement, before a reader opens the path.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    auto build = [&](const std::string& label, const std::string& sceneText) {
        std::vector<GameObject*> roots;
        std::string error;
        outcome.read = SceneFile::BuildFromText(label, sceneText, roots, error);
        outcome.error = error;
        // Roots are destroyed after a refusal as well as a success, so objects handed back by one
        // case do not pile up during a long run.
        for (GameObject* root : roots) Object::DestroyImmediate(root);
    };
    switch (reader) {
        // The round trip compares parsed values and not texts, since Dump may space or spell
        // things differently without changing the meaning.
        case Reader::Json: {
            auto parsed = JsonValue::Parse(text);
            outcome.read = parsed.ok;
            outcome.error = parsed.ok ? "" : "fuzz.json: " + parsed.Message();
            // What was read writes back as text that reads the same.
            if (parsed.ok && !(JsonValue::Parse(parsed.value.Dump()).value == parsed.value)) {
                outcome.read = false;
                outcome.error = "fuzz.json: round trip changed the document";
            }
            break;
        }
        case Reader::Profile:
            // LoadData takes no text, so the record goes into the preference store first, under
            // the key used for the saved game.
            PlayerPrefs::SetString("GameData", text);
            profile_->LoadData();
            // LoadData's verdict is read from the log: one error means refused. The count also
            // ensures that front() has an element to return.
            outcome.read = log.Count(LogLevel::Error) == 0;
            if (!outcome.read) outcome.error = log.Texts(LogLevel::Error).front();
            break;
        case Reader::Scene:
            build("fuzz.scene.json", text);
            break;
        case Reader::Prefab:
            // A prefab text describes a single object, so it is wrapped as the one entry of a
            // scene and built by the same code. A stray bracket in the text can close the wrapper
            // early, which is one more malformed input.
            build("fuzz.prefab.json", "{\"objects\": [" + text + "]}");
            break;
        case Reader::Track: {
            auto loaded = TrackDefinition::Parse(text, "fuzz.track.json");
            outcome.read = loaded.ok;
            outcome.error = loaded.error;
            break;
        }
        case Reader::Project:
            fromLog(ProjectSettings::Load(file("project.json")));
            break;
        case Reader::Settings:
            // The settings verdict comes from the logged errors and not from the call itself.
            Settings::Load(file("settings.json"), "");
            fromLog(log.Count(LogLevel::Error) == 0);
            break;
        case Reader::Input:
            fromLog(Input::LoadAxesFromText(text, "input.json"));
            break;
        case Reader::InputScript: {
            std::string error;
            outcome.read = InputScript::Parse(text, "demo.json", error).has_value();
            outcome.error = error;
            break;
        }
    }
    return outcome;
}

// The position is drawn before the kind, and each kind makes its own further draws. Changing the
// order or number of draws changes every later case of a given starting state.
std::string ReaderFuzz::Mutate(const std::string& text, uint64_t& random) {
    std::string out = text;
    // The position may equal the size, which means appending for an insert and no change for a
    // cut.
    size_t at = Below(random, out.size() + 1);
    switch (Below(random, 7)) {
        case 0:  // flip a few bytes
            // One to four single-bit flips. Two may hit the same bit and cancel out, and the
            // emptiness check keeps the index valid.
            for (int i = 0, n = 1 + static_cast<int>(Below(random, 4)); i < n && !out.empty(); ++i)
                out[Below(random, out.size())] ^= static_cast<char>(1 << Below(random, 8));
            break;
        case 1:  // cut the text short
            out.resize(at);
            break;
        case 2:  // drop a piece
            // Removes up to 63 bytes. erase stops at the end of the text, and a length of 0 leaves
            // the text as it was.
            out.erase(at, Below(random, 64));
            break;
        case 3: {  // a piece of nonsense in place of a value
            const std::string& piece = Nonsense()[Below(random, Nonsense().size())];
            // Takes the first colon at or after the position, even one inside a string. Without
            // one, the piece is inserted at the position instead.
            size_t colon = out.find(':', at);
            if (colon == std::string::npos) {
                out.insert(at, piece);
                break;
            }
            // The value is taken to end at the next comma or closing bracket, with no regard to
            // nesting: putting -3 into "a":[1,2] gives "a": -3,2], which damages the structure as
            // well.
            size_t end = out.find_first_of(",}]", colon + 1);
            out.replace(colon + 1, (end == std::string::npos ? out.size() : end) - colon - 1, " " + piece);
            break;
        }
        case 4:  // a piece of nonsense anywhere
            out.insert(at, Nonsense()[Below(random, Nonsense().size())]);
            break;
        case 5: {  // a value nested very deep
            size_t colon = out.find(':', at);
            // Between 200 and 30,199 levels. The brackets balance, so the depth itself is what the
            // reader has to cope with.
            size_t levels = 200 + Below(random, 30000);
            std::string deep = std::string(levels, '[') + "1" + std::string(levels, ']');
            // After a colon the nested value goes in front of the old one with a comma, so "a":5
            // becomes "a":[[1]],5 with many more brackets.
            if (colon == std::string::npos)
                out.insert(at, deep);
            else
                out.insert(colon + 1, deep + ",");
            break;
        }
        default: {  // repeat a piece of the text itself
            // Up to 199 bytes are copied. substr shortens the piece at the end of the text, so it
            // can be empty.
            size_t length = Below(random, 200);
            std::string piece = out.substr(Below(random, out.size() + 1), length);
            out.insert(at, piece);
            break;
        }
    }
    return out;
}

std::string ReaderFuzz::Kind(const Outcome& outcome) {
    if (outcome.read) return "read";
    const std::string& e = outcome.error;
    // The first phrase found decides, so the order sets the priority: a message with both "invalid
    // JSON" and "expected" counts as "invalid JSON". Matching is by substring, so "expected" also
    // catches "unexpected". Rewording a reader's message can move its cases to "refused: other".
    for (const char* kind : {"nested deeper", "number overflow", "invalid JSON", "parse error", "syntax error",
                             "out of range", "whole number from", "float range", "expected", "unknown", "missing",
                             "not a name inside", "template", "reference"})
        if (e.find(kind) != std::string::npos) return std::string("refused: ") + kind;
    return "refused: other";
}
