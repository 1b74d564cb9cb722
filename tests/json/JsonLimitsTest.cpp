/*
 * Feeds JSON that is nested too deep or holds numbers too large to the parser and to the readers
 * built on it, and checks that they refuse it with a precise error. Small helpers build the nested
 * text and the pointer the error should name. The document itself is level 1, so a pointer's
 * length follows from how many levels lie above the refused one. Several readers load into global
 * state, so they are given the shipped file again after the bad one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "content/TrackDefinition.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/json/JsonUtility.h"
#include "platform/scene/Assets.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/SceneFile.h"
#include "platform/system/Settings.h"
#include "shell/GameData.h"
#include "support/EngineTest.h"

namespace {

// Nested(2) gives "[[0]]", and Nested(2, '{') gives {"k":{"k":0}}. The innermost 0 keeps the text
// valid at any depth, so depth is the one thing a parser can object to.
std::string Nested(size_t levels, char open = '[') {
    char close = open == '[' ? ']' : '}';
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += open == '[' ? "[" : "{\"k\":";
    text += "0";
    text += std::string(levels, close);
    return text;
}

// The shipped text with one more member in front that nests `levels` arrays deep.
std::string WithDeepMember(const std::string& shipped, size_t levels) {
    // Cuts just after the opening brace and puts the new member in front: {"a": 1} becomes
    // {"deep": [[0]], "a": 1} for two levels. The shipped text must be an object with at least one
    // member, or the added comma would make it invalid.
    size_t brace = shipped.find('{');
    return "{\"deep\": " + Nested(levels) + ", " + shipped.substr(brace + 1);
}

// The pointer of the first array that goes past the limit, below "/deep".
std::string DeepPointer() {
    // The root object is level 1 and the array at /deep is level 2, so level 257, the first one
    // refused, lies 255 indices further down. That is why the loop starts at 1.
    std::string pointer = "/deep";
    for (size_t i = 1; i < JsonValue::kMaxDepth; ++i) pointer += "/0";
    return pointer;
}

// An unreadable file gives an empty string, which the caller checks for before using it.
std::string ReadShipped(const std::string& relative) {
    auto text = Assets::ReadText(Assets::Path(relative));
    return text ? *text : std::string();
}

TEST(JsonValueDepth, TheLimitItselfParsesAndOneLevelMoreIsRefusedWithItsPointer) {
    // 256 levels pass and 257 fail, which pins the limit from both sides.
    EXPECT_TRUE(JsonValue::Parse(Nested(JsonValue::kMaxDepth)).ok);

    auto deep = JsonValue::Parse(Nested(JsonValue::kMaxDepth + 1));
    ASSERT_FALSE(deep.ok);
    EXPECT_TRUE(deep.tooDeep);
    std::string pointer;
    // The root array has the empty pointer, so level 257 is 256 indices down, one more than in
    // DeepPointer.
    for (size_t i = 0; i < JsonValue::kMaxDepth; ++i) pointer += "/0";
    EXPECT_EQ(deep.error, pointer + ": nested deeper than 256 levels");
    // A depth error is already a full sentence with its pointer, so Message adds no prefix, unlike
    // for the syntax errors tested below.
    EXPECT_EQ(deep.Message(), deep.error);
}

TEST(JsonValueDepth, PointersNameKeysAndIndicesAndIgnoreBracketsInsideStrings) {
    struct Case {
        std::string text;
        std::string pointer;
    };
    std::string tooDeep = Nested(JsonValue::kMaxDepth);  // one more level inside a member makes 257
    // The second case starts one level down, at /x, so 255 more keys lead to level 257.
    std::string keys;
    for (size_t i = 1; i < JsonValue::kMaxDepth; ++i) keys += "/k";
    for (const Case& c : {
             // In a JSON pointer "/" inside a key is written ~1 and "~" is written ~0, so the key
             // b/c~ becomes b~1c~0. The deep array is third in its list, hence index 2; the string
             // "[[[" before it takes an index but must add no depth.
             Case{"{\"a\": 1, \"b/c~\": [0, \"[[[\", " + tooDeep + "]}", "/b~1c~0/2" + std::string()},
             Case{"{\"a\": \"}{\\\"\", \"x\": " + Nested(JsonValue::kMaxDepth, '{') + "}", "/x" + keys},
         }) {
        auto parsed = JsonValue::Parse(c.text);
        ASSERT_FALSE(parsed.ok);
        ASSERT_TRUE(parsed.tooDeep) << parsed.error;
        // Takes the text up to the first colon, which is the pointer, and compares just its
        // beginning, since the first case lists the start of a much longer pointer.
        EXPECT_EQ(parsed.error.substr(0, parsed.error.find(':')).substr(0, c.pointer.size()), c.pointer);
    }
    // Brackets in strings are text: a string of 100,000 '[' is a flat document.
    EXPECT_TRUE(JsonValue::Parse("[\"" + std::string(100000, '[') + "\"]").ok);
}

TEST(JsonValueDepth, SyntaxErrorsKeepTheParsersMessage) {
    auto parsed = JsonValue::Parse("{\"Coins\": 1");
    ASSERT_FALSE(parsed.ok);
    // tooDeep tells the two kinds of failure apart; an unclosed object is a plain syntax error.
    EXPECT_FALSE(parsed.tooDeep);
    EXPECT_EQ(parsed.Message().rfind("invalid JSON: ", 0), 0u) << parsed.Message();
}

class ReaderDepthTest : public EngineTest {};

// Every reader of a data file, fed the shipped file and the same file with 20,000 levels of nesting added: the
// shipped one reads, the deep one is refused with "<file>: <pointer>: <what>" instead of overflowing the stack.
TEST_F(ReaderDepthTest, EveryReaderRefusesDeepNestingInAShippedFileWithFileAndPointer) {
    // Wraps readers with different interfaces behind one call, so the loop below can treat them
    // alike.
    struct Reader {
        const char* file;  // shipped, under the assets folder
        // Reads `text` as that file; returns the error line (empty when it read).
        std::function<std::string(const std::string& text, const std::string& label)> read;
    };
    TempDir scratch;
    // For readers that take a path instead of text. The temporary stream closes at the end of its
    // statement, so the file is complete when the path is returned.
    auto writeFile = [&](const std::string& name, const std::string& text) {
        std::string path = (std::filesystem::path(scratch.path()) / name).string();
        std::ofstream(path) << text;
        return path;
    };
    const std::vector<Reader> readers = {
        {"scenes/GamePlay2.scene.json",
         [](const std::string& text, const std::string& label) {
             std::vector<GameObject*> roots;
             std::string error;
             // Only the refusal is checked here: building the shipped scene is for the scene tests.
             auto parsed = JsonValue::Parse(text);
             // Returns before BuildFromText for text that parses, so no game objects are created.
             if (parsed.ok) return std::string();
             SceneFile::BuildFromText(label, text, roots, error);
             return error;
         }},
        {"tracks/track0_harbour_loop.track.json",
         [](const std::string& text, const std::string& label) { return TrackDefinition::Parse(text, label).error; }},
        {"project.json",
         [&](const std::string& text, const std::string&) {
             LogCapture capture;
             std::string path = writeFile("project.json", text);
             bool ok = ProjectSettings::Load(path);
             // The settings are global, so the shipped file is loaded again before returning. The
             // bad text is loaded first, so its error is the first one captured.
             ProjectSettings::Load(Assets::Path("project.json"));
             return ok ? std::string() : capture.Texts(LogLevel::Error).at(0);
         }},
        {"settings.json",
         [&](const std::string& text, const std::string&) {
             LogCapture capture;
             Settings::Load(writeFile("settings.json", text), "");
             Settings::Load(Assets::Path("settings.json"), "");
             // The outcome is judged by the log, so an error from either load would be reported
             // here.
             auto errors = capture.Texts(LogLevel::Error);
             return errors.empty() ? std::string() : errors.front();
         }},
        {"input.json",
         [](const std::string& text, const std::string& label) {
             LogCapture capture;
             bool ok = Input::LoadAxesFromText(text, label);
             // Puts the shipped axes back, since the call above may have changed the ones the
             // engine uses.
             Input::LoadAxes(Assets::Path("input.json"));
             return ok ? std::string() : capture.Texts(LogLevel::Error).at(0);
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.file);
        std::string shipped = ReadShipped(reader.file);
        ASSERT_FALSE(shipped.empty());
        std::string label = std::filesystem::path(reader.file).filename().string();
        // Must pass first: it proves that a later refusal comes from the added nesting and not
        // from the shipped text.
        EXPECT_EQ(reader.read(shipped, label), "") << "the shipped file reads";
        std::string error = reader.read(WithDeepMember(shipped, 20000), label);
        std::string expected = ": " + DeepPointer() + ": nested deeper than 256 levels";
        EXPECT_NE(error.find(expected), std::string::npos) << error.substr(0, 200);
        // The two readers that were given a path name the scratch folder in their error; the
        // others name the label. Wrapping the name in std::string makes this compare text and not
        // pointers.
        EXPECT_NE(error.find(reader.file == std::string("project.json") || reader.file == std::string("settings.json")
                                 ? scratch.path()
                                 : label),
                  std::string::npos)
            << "the line names the file: " << error.substr(0, 200);
    }
}

TEST(InputScriptDepth, ADeepScriptIsRefusedWithFileAndPointer) {
    std::string error;
    // The array under /events is level 2, so the refused level is 255 indices below it, as with
    // /deep. The whole line is compared here because the label is known exactly.
    auto script = InputScript::Parse("{\"events\": " + Nested(5000) + "}", "demo.json", error);
    EXPECT_FALSE(script.has_value());
    std::string pointer = "/events";
    for (size_t i = 1; i < JsonValue::kMaxDepth; ++i) pointer += "/0";
    EXPECT_EQ(error, "demo.json: " + pointer + ": nested deeper than 256 levels");
}

// Whole numbers are checked against what the field's type holds: no wrap, no undefined conversion.
struct IntegerRecord {
    // Covers a 32-bit, an unsigned 8-bit and a 64-bit integer plus a float, so each limit can be
    // tested through one record.
    PITLANE_RECORD(IntegerRecord)
    int Coins = 7;
    uint8_t Level = 7;
    int64_t Big = 7;
    float Volume = 7;
};

void IntegerRecord::Reflect(TypeBuilder<IntegerRecord>& type) {
    type.Field("Coins", &IntegerRecord::Coins)
        .Field("Level", &IntegerRecord::Level)
        .Field("Big", &IntegerRecord::Big)
        .Field("Volume", &IntegerRecord::Volume);
}

TEST(JsonIntegerRange, ValuesOutsideTheTypeAreAnErrorNamingTheMember) {
    struct Case {
        const char* text;
        const char* error;  // empty: reads
    };
    // The first two rows sit exactly on the ends of the types, and 3e3 is accepted because its
    // value is whole even though it is written with an exponent. The others go past an end:
    // 9223372036854775808 is one more than int64_t holds, and 1e300 is beyond a float's largest
    // value of about 3.4e38.
    for (const Case& c : {
             Case{R"({"Coins": 2147483647, "Level": 255, "Big": -9223372036854775808})", ""},
             Case{R"({"Coins": -2147483648, "Level": 0, "Big": 9223372036854775807})", ""},
             Case{R"({"Coins": 3e3})", ""},
             Case{R"({"Coins": 4294967297})",
                  "IntegerRecord: /Coins: expected a whole number from -2147483648 to 2147483647, found 4294967297"},
             Case{R"({"Coins": 2147483648})", "/Coins: expected a whole number from -2147483648 to 2147483647"},
             Case{R"({"Coins": 1e30})", "/Coins: expected a whole number from -2147483648 to 2147483647, found 1e+30"},
             Case{R"({"Coins": -1e300})", "/Coins: expected a whole number"},
             Case{R"({"Level": 256})", "/Level: expected a whole number from 0 to 255, found 256"},
             Case{R"({"Level": -1})", "/Level: expected a whole number from 0 to 255, found -1"},
             Case{R"({"Big": 9223372036854775808})", "/Big: expected a whole number from -9223372036854775808"},
             Case{R"({"Big": 18446744073709551615})", "/Big: expected a whole number"},
             Case{R"({"Big": 9.3e18})", "/Big: expected a whole number"},
             Case{R"({"Volume": 1e300})", "/Volume: expected a number within the float range, found 1e+300"},
         }) {
        SCOPED_TRACE(c.text);
        auto read = JsonUtility::FromJson<IntegerRecord>(c.text);
        if (*c.error == '\0') {
            EXPECT_TRUE(read.ok) << read.error;
            continue;
        }
        EXPECT_FALSE(read.ok);
        // Searches inside the line, so a row may leave out the record's name or the end of the
        // message.
        EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
    }
    // The loop checks only that these texts read; this checks that the values arrive unchanged.
    auto edge = JsonUtility::FromJson<IntegerRecord>(R"({"Coins": 3e3, "Big": -9223372036854775808})");
    EXPECT_EQ(edge.value.Coins, 3000);
    EXPECT_EQ(edge.value.Big, INT64_MIN);
}

TEST(JsonIntegerRange, TheProfileRecordRefusesAWrappingCoinCount) {
    GameData profile;
    profile.Coins = 1200;
    std::string error;
    // 4294967297 is 2^32 + 1, which would become 1 if it were cut down to 32 bits.
    EXPECT_FALSE(JsonUtility::FromJsonOverwrite(R"({"Coins": 4294967297})", profile, &error));
    EXPECT_NE(error.find("GameData: /Coins: expected a whole number from -2147483648 to 2147483647"), std::string::npos)
        << error;
    EXPECT_EQ(profile.Coins, 1200) << "nothing is wrapped into the field";
}

TEST(JsonValueNumbers, AsIntHoldsHugeFloatsToTheInt64Range) {
    // Converting a double beyond the int64_t range is undefined in C++, so asInt stops at the
    // nearest end instead. Values inside the range lose their fraction towards zero: -2.9 gives
    // -2, not -3.
    EXPECT_EQ(JsonValue(1e30).asInt(), INT64_MAX);
    EXPECT_EQ(JsonValue(-1e30).asInt(), INT64_MIN);
    EXPECT_EQ(JsonValue(-2.9).asInt(), -2);
    auto huge = JsonValue::Parse("18446744073709551615");
    ASSERT_TRUE(huge.ok);
    // 2^64 - 1 does not fit int64_t, so the value is not reported as an integer but can still be
    // read as a double. A double cannot hold it exactly, but the literal below rounds the same
    // way.
    EXPECT_FALSE(huge.value.isInt()) << "an unsigned beyond int64 is never wrapped to a negative";
    EXPECT_DOUBLE_EQ(huge.value.asDouble(), 18446744073709551615.0);
}

}  // namespace
