/*
 * Turns records into JSON text and back, and checks the text, the values and the errors. Lap and
 * Profile list their fields in Reflect, and JsonUtility works from that list in both directions.
 * The last tests go one layer down, to the JsonValue tree that parsing produces.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/json/JsonUtility.h"

namespace {

struct Lap {
    PITLANE_RECORD(Lap)
    int number = 0;
    float seconds = 0;
};

// Mixes the kinds of member a saved record may hold, including a list of other records, which is
// read and written through Lap's own Reflect.
struct Profile {
    PITLANE_RECORD(Profile)
    int Coins = 0;
    bool FirstTime = false;
    // std::vector<bool> packs its elements into bits and hands out proxies, so an element cannot
    // be bound to a bool& like those of other vectors.
    std::vector<bool> CharacterCompleted;
    // Can tell unset from empty: an unset name is written as null, while the plain string Track is
    // written as "".
    std::optional<std::string> PlayerName;
    std::string Track;
    float Volume = 0;
    std::vector<Lap> Laps;
};

void Lap::Reflect(TypeBuilder<Lap>& type) { type.Field("number", &Lap::number).Field("seconds", &Lap::seconds); }

// The order of these calls is the order of the members in the written text, so moving a line
// changes the output that the next test compares.
void Profile::Reflect(TypeBuilder<Profile>& type) {
    type.Field("Coins", &Profile::Coins)
        .Field("FirstTime", &Profile::FirstTime)
        .Field("CharacterCompleted", &Profile::CharacterCompleted)
        .Field("PlayerName", &Profile::PlayerName)
        .Field("Track", &Profile::Track)
        .Field("Volume", &Profile::Volume)
        .Field("Laps", &Profile::Laps);
}

TEST(JsonUtility, WritesFieldsInDeclaredOrderWithNullForUnsetText) {
    Profile profile;
    profile.Coins = 1250;
    profile.CharacterCompleted = {true, false, true};
    // 0.1f widened to double is about 0.100000001490116; the text must hold the short form 0.1.
    profile.Volume = 0.1f;
    profile.Laps = {{1, 61.5f}};
    EXPECT_EQ(JsonUtility::ToJson(profile),
              R"({"Coins":1250,"FirstTime":false,"CharacterCompleted":[true,false,true],"PlayerName":null,)"
              R"("Track":"","Volume":0.1,"Laps":[{"number":1,"seconds":61.5}]})");
}

TEST(JsonUtility, RoundTripsEveryKindOfMember) {
    Profile profile;
    profile.Coins = -3;
    profile.FirstTime = true;
    profile.CharacterCompleted = {false, true};
    profile.PlayerName = "Zoë";
    profile.Track = "harbour";
    profile.Volume = 0.75f;
    // 59.25 has an exact binary form, so a difference after the round trip would come from the
    // conversion and not from rounding in the test.
    profile.Laps = {{1, 60}, {2, 59.25f}};
    auto back = JsonUtility::FromJson<Profile>(JsonUtility::ToJson(profile, true));
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.value.Coins, -3);
    EXPECT_TRUE(back.value.FirstTime);
    EXPECT_EQ(back.value.CharacterCompleted, profile.CharacterCompleted);
    EXPECT_EQ(back.value.PlayerName, "Zoë");
    EXPECT_EQ(back.value.Track, "harbour");
    EXPECT_FLOAT_EQ(back.value.Volume, 0.75f);
    // Stops the test here if a lap is missing, before Laps[1] would read past the end.
    ASSERT_EQ(back.value.Laps.size(), 2u);
    EXPECT_FLOAT_EQ(back.value.Laps[1].seconds, 59.25f);
}

TEST(JsonUtility, IgnoresUnknownMembersAndLeavesMissingOnesAtZero) {
    // The unknown member holds an object, so the reader has to skip a whole subtree and still read
    // PlayerName after it.
    auto read = JsonUtility::FromJson<Profile>(R"({"Coins": 0, "MonoBehaviour": {"x": 1}, "PlayerName": null})");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.Coins, 0);
    EXPECT_FALSE(read.value.FirstTime);
    EXPECT_TRUE(read.value.CharacterCompleted.empty());
    EXPECT_FALSE(read.value.PlayerName.has_value());
}

// Unlike FromJson, which returns a new record, this reads into an existing one, so members missing
// from the text keep the values they had.
TEST(JsonUtility, OverwriteKeepsWhatTheTextLeavesOut) {
    Profile profile;
    profile.Coins = 10;
    profile.Track = "kept";
    ASSERT_TRUE(JsonUtility::FromJsonOverwrite(R"({"Coins": 20})", profile));
    EXPECT_EQ(profile.Coins, 20);
    EXPECT_EQ(profile.Track, "kept");
}

// One bad input and a part of the message it must produce; the rest of the message is left open.
struct BadText {
    const char* text;
    const char* fragment;
};

class JsonUtilityErrors : public ::testing::TestWithParam<BadText> {};

TEST_P(JsonUtilityErrors, ReturnAReadableError) {
    auto read = JsonUtility::FromJson<Profile>(GetParam().text);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find(GetParam().fragment), std::string::npos) << read.error;
}

// The inputs fail at different stages: the first two are not JSON, the third is valid JSON but not
// an object, and the rest have a member of the wrong kind. 1.5 is refused and not rounded, and 1
// does not pass for true.
INSTANTIATE_TEST_SUITE_P(Cases, JsonUtilityErrors,
                         ::testing::Values(BadText{"", "invalid JSON"}, BadText{"{\"Coins\": 1", "invalid JSON"},
                                           BadText{"[1, 2]", "expected a JSON object"},
                                           BadText{R"({"Coins": "many"})", "/Coins: expected a whole number"},
                                           BadText{R"({"Coins": 1.5})", "/Coins: expected a whole number"},
                                           BadText{R"({"CharacterCompleted": [true, 1]})",
                                                   "/CharacterCompleted/1: expected true or false"}));

TEST(JsonValue, KeepsMemberOrderAndShortFloats) {
    auto parsed = JsonValue::Parse(R"({"b": 1, "a": [0.5, "x", null, true]})");
    ASSERT_TRUE(parsed.ok);
    // "b" stays ahead of "a", so members keep the order of the text and are not sorted by name.
    EXPECT_EQ(parsed.value.Dump(), R"({"b":1,"a":[0.5,"x",null,true]})");
    EXPECT_EQ(JsonValue(88.5f).Dump(), "88.5");
    EXPECT_EQ(JsonValue(0.1f).Dump(), "0.1");
    // The byte 0xff cannot occur in valid UTF-8. The expected index is 1 because the opening quote
    // is at 0.
    EXPECT_EQ(JsonValue(std::string("bad \xff byte")).Dump().find("bad"), 1u) << "invalid UTF-8 never throws";
}

// The parsed tree is taken over as it is read; the value must be the one built member by member through the
// plain calls, strings long and short, keys given twice, deep nesting and the number kinds alike.
TEST(JsonValue, ParsedValuesEqualThoseBuiltMemberByMember) {
    // 200 characters is more than common std::string implementations store inside the object, so
    // this covers heap-held text next to the short strings.
    const std::string longText(200, 'q');
    JsonValue inner = JsonValue::MakeObject();
    inner.Set("k", "v");
    inner.Set("empty", JsonValue::MakeArray());
    JsonValue list = JsonValue::MakeArray();
    list.Push(inner);
    list.Push(longText);
    list.Push(JsonValue::MakeObject());
    list.Push(static_cast<int64_t>(-7));
    JsonValue whole = JsonValue::MakeObject();
    whole.Set("twice", 1);
    whole.Set("list", list);
    // Parsing 18446744073709551615 gives a double, since it is beyond int64_t, so the value built
    // by hand must be a double too.
    whole.Set("big", 18446744073709551615.0);
    whole.Set("unicode", "\xc3\xa9");
    whole.Set("twice", 2);  // the later one wins, in the first one's place
    whole.Set("half", 0.5);

    // The raw string is closed and opened again around longText, because nothing inside a raw
    // string is substituted.
    const std::string text =
        R"({"twice": 1, "list": [{"k": "v", "empty": []}, ")" + longText +
        R"(", {}, -7], "big": 18446744073709551615, "unicode": "\u00e9", "twice": 2, "half": 0.5})";
    auto parsed = JsonValue::Parse(text);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(parsed.value == whole) << parsed.value.Dump();
    // Comparing the written text as well checks the order of the members, including the place kept
    // by "twice".
    EXPECT_EQ(parsed.value.Dump(), whole.Dump());
}

}  // namespace
