/*
 * Checks that TrackDefinition turns track JSON into a definition, or into one error line that
 * names the file and the member at fault. Parse receives the text itself plus a file name that
 * shows up in its errors, so nearly all cases run without touching the disk; only the Load case
 * uses a path. Good input is checked field by field, first with defaults and then with explicit
 * values. Bad input goes through a table of BadCase rows, which one parameterised test runs and
 * compares with the exact error text. Track() builds the JSON for most cases around a valid
 * square, so a row needs to spell out only what it breaks.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "content/TrackDefinition.h"

namespace {

using Ground = TrackDefinition::Ground;

// Four points of a 200 m square plus whatever members a case needs, spliced in before "points".
std::string Track(const std::string& members, const std::string& points = R"([
    {"position": [0, 0, 0]}, {"position": [200, 0, 0]}, {"position": [200, 0, 200]}, {"position": [0, 0, 200]}])") {
    // The comma after the members is added only when there are some, because JSON allows no empty
    // slot between commas. Members must therefore come without a trailing comma: "seed": -1 gives
    // {"name": "test_square", "seed": -1, "points": [...]}.
    return R"({"name": "test_square", )" + members + (members.empty() ? "" : ", ") + R"("points": )" + points + "}";
}

TEST(TrackDefinition, MinimalFileGetsTheDefaults) {
    auto result = TrackDefinition::Parse(Track(""), "square.track.json");
    // ASSERT stops the test here on failure and prints the parser's error, so the checks below
    // never read a definition that was not filled.
    ASSERT_TRUE(result.ok) << result.error;
    const TrackDefinition& track = result.definition;
    EXPECT_EQ(track.name, "test_square");
    ASSERT_EQ(track.points.size(), 4u);
    EXPECT_EQ(track.points[1].position, Vector3(200, 0, 0));
    EXPECT_EQ(track.points[1].width, 12);
    EXPECT_EQ(track.points[1].bank, 0);
    // A point's verge stays empty when the file omits it, unlike its width, which is filled with a
    // number. The track-wide verge still becomes grass.
    EXPECT_FALSE(track.points[1].verge.has_value());
    EXPECT_EQ(track.verge, Ground::Grass);
    EXPECT_FALSE(track.terrain.has_value());
    EXPECT_EQ(track.sky, "clear");
    EXPECT_EQ(track.gridSlots, 20);
}

TEST(TrackDefinition, ReadsEveryMember) {
    // The values differ from the defaults wherever the previous test pins one, such as width 11
    // against 12 and 12 grid slots against 20, so a member that was ignored would show up.
    auto result = TrackDefinition::Parse(
        Track(R"("width": 11, "verge": "dirt", "vergeWidth": 5.5, "sceneryDensity": 2, "seed": 99, "sky": "hazy",
                 "timeOfDay": 18.5, "gridSlots": 12,
                 "terrain": {"size": 900, "resolution": 129, "baseHeight": -3, "noiseAmplitude": 8, "noiseScale": 150,
                             "blendWidth": 30, "layers": [{"kind": "sand", "tileSize": 4}, {"kind": "grass"}]})",
              R"([{"position": [0, 1, 0], "width": 13, "bank": -6.5, "verge": "sand"}, {"position": [200, 2, 0]},
                  {"position": [200, 3, 200]}, {"position": [0, 4, 200]}])"),
        "full.track.json");
    ASSERT_TRUE(result.ok) << result.error;
    const TrackDefinition& track = result.definition;
    EXPECT_EQ(track.points[0].width, 13);
    // Fractions such as -6.5, 5.5 and 18.5 have exact binary forms, which is why plain equality
    // works on these floats.
    EXPECT_EQ(track.points[0].bank, -6.5f);
    EXPECT_EQ(track.points[0].verge, Ground::Sand);
    EXPECT_EQ(track.points[1].width, 11);  // the file's default width
    EXPECT_EQ(track.points[3].position, Vector3(0, 4, 200));
    EXPECT_EQ(track.verge, Ground::Dirt);
    EXPECT_EQ(track.vergeWidth, 5.5f);
    EXPECT_EQ(track.sceneryDensity, 2);
    EXPECT_EQ(track.seed, 99u);
    EXPECT_EQ(track.sky, "hazy");
    EXPECT_EQ(track.timeOfDay, 18.5f);
    EXPECT_EQ(track.gridSlots, 12);
    ASSERT_TRUE(track.terrain.has_value());
    EXPECT_EQ(track.terrain->size, 900);
    EXPECT_EQ(track.terrain->resolution, 129);
    EXPECT_EQ(track.terrain->baseHeight, -3);
    EXPECT_EQ(track.terrain->noiseAmplitude, 8);
    EXPECT_EQ(track.terrain->noiseScale, 150);
    EXPECT_EQ(track.terrain->blendWidth, 30);
    ASSERT_EQ(track.terrain->layers.size(), 2u);
    // Layers keep the order of the file: sand comes first here, although the default list starts
    // with grass.
    EXPECT_EQ(track.terrain->layers[0].kind, Ground::Sand);
    EXPECT_EQ(track.terrain->layers[0].tileSize, 4);
    EXPECT_EQ(track.terrain->layers[1].kind, Ground::Grass);
}

// An empty terrain object is not the same as no terrain: it yields a terrain with three default
// layers in a fixed order, while leaving the member out yields none.
TEST(TrackDefinition, TerrainWithoutLayersGetsGrassDirtAndSand) {
    auto result = TrackDefinition::Parse(Track(R"("terrain": {})"), "t.track.json");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.definition.terrain->layers.size(), 3u);
    EXPECT_EQ(result.definition.terrain->layers[0].kind, Ground::Grass);
    EXPECT_EQ(result.definition.terrain->layers[1].kind, Ground::Dirt);
    EXPECT_EQ(result.definition.terrain->layers[2].kind, Ground::Sand);
}

// One row of the error table. The what text also becomes part of the test's name, so it must be
// unique and contain only letters and digits.
struct BadCase {
    const char* what;
    std::string text;
    std::string error;  // the whole line after the file name
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// BadCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const BadCase& bad, std::ostream* os) { *os << bad.what; }

class TrackDefinitionErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(TrackDefinitionErrors, NameTheFileAndTheMember) {
    const BadCase& bad = GetParam();
    auto result = TrackDefinition::Parse(bad.text, "tracks/bad.track.json");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "tracks/bad.track.json: " + bad.error);
    // The expected texts hold no line break either; this catches one that was added to both the
    // parser and the table.
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
    // A failed parse must hand back no points, even when the fault sits in the last one and the
    // earlier ones were fine.
    EXPECT_TRUE(result.definition.points.empty());
}

// One point short of the minimum of four, but spaced at least 50 m apart, so only the count is
// wrong.
const std::string kThree = R"([{"position": [0, 0, 0]}, {"position": [50, 0, 0]}, {"position": [0, 0, 50]}])";

// Paths count from zero, so /points/2/width is the third point. NoName and EmptyName also have too
// few points, yet expect the /name error, which fixes the order of the checks. PointRepeated
// places neighbours 0.5 m apart, under the 1 m limit. LoopClosedByHand ends on the first point,
// about 12.7 m from its predecessor, so it needs a check of its own.
INSTANTIATE_TEST_SUITE_P(
    Track, TrackDefinitionErrors,
    ::testing::Values(
        BadCase{"NotAnObject", "[1, 2]", "/: expected an object describing a track"},
        BadCase{"NoName", R"({"points": []})", "/name: required member is missing"},
        BadCase{"NoPoints", R"({"name": "x"})", "/points: required member is missing"},
        BadCase{"TooFewPoints", Track("", kThree), "/points: a closed track needs at least four control points"},
        BadCase{"WidthIsText", Track("", R"([{"position": [0, 0, 0]}, {"position": [9, 0, 0]},
                {"position": [9, 0, 9], "width": "wide"}, {"position": [0, 0, 9]}])"),
                "/points/2/width: expected a number, found a string"},
        BadCase{"BankOutOfRange", Track("", R"([{"position": [0, 0, 0], "bank": 60}, {"position": [9, 0, 0]},
                {"position": [9, 0, 9]}, {"position": [0, 0, 9]}])"),
                "/points/0/bank: expected a number from -45 to 45 degrees, found 60"},
        BadCase{"MisspeltMember", Track("", R"([{"position": [0, 0, 0]}, {"position": [9, 0, 0], "bnak": 3},
                {"position": [9, 0, 9]}, {"position": [0, 0, 9]}])"),
                "/points/1/bnak: unknown field 'bnak' of ControlPoint"},
        BadCase{"PositionOfTwo", Track("", R"([{"position": [0, 0, 0]}, {"position": [9, 0]},
                {"position": [9, 0, 9]}, {"position": [0, 0, 9]}])"),
                "/points/1/position: expected an array of 3 numbers"},
        BadCase{"PointRepeated", Track("", R"([{"position": [0, 0, 0]}, {"position": [0.5, 0, 0]},
                {"position": [9, 0, 9]}, {"position": [0, 0, 9]}])"),
                "/points/1/position: less than 1 m from the previous control point"},
        BadCase{"LoopClosedByHand", Track("", R"([{"position": [0, 0, 0]}, {"position": [9, 0, 0]},
                {"position": [9, 0, 9]}, {"position": [0, 0, 0]}])"),
                "/points/3/position: repeats the first control point; the loop closes by itself"},
        BadCase{"UnknownVerge", Track(R"("verge": "gravel")"),
                "/verge: unknown value 'gravel'; expected grass, dirt, sand"},
        BadCase{"UnknownSky", Track(R"("sky": "purple")"),
                "/sky: expected \"clear\", \"cloudy\", \"overcast\" or \"hazy\", found \"purple\""},
        BadCase{"GridOfFloats", Track(R"("gridSlots": 10.5)"), "/gridSlots: expected a whole number, found a number"},
        BadCase{"TerrainTooCoarse", Track(R"("terrain": {"resolution": 5})"),
                "/terrain/resolution: expected a whole number from 17 to 2049, found 5"},
        BadCase{"CoordinateFarOut", Track("", R"([{"position": [0, 0, 0]}, {"position": [9, 0, 0]},
                {"position": [9, 0, 9]}, {"position": [0, 0, 250000]}])"),
                "/points/3/position/2: expected a number from -100000 to 100000 m, found 250000"},
        BadCase{"SeedNegative", Track(R"("seed": -1)"),
                "/seed: expected a whole number from 0 to 4294967295, found -1"},
        BadCase{"NightAfterMidnight", Track(R"("timeOfDay": 25)"),
                "/timeOfDay: expected a number from 0 to 24 hours, found 25"},
        BadCase{"NoLayers", Track(R"("terrain": {"layers": []})"),
                "/terrain/layers: expected an array of one to three layers"},
        BadCase{"EmptyName", R"({"name": "", "points": []})", "/name: expected a non-empty string"},
        BadCase{"LayerTwice", Track(R"("terrain": {"layers": [{"kind": "dirt"}, {"kind": "dirt"}]})"),
                "/terrain/layers/1/kind: layer \"dirt\" is listed twice"},
        BadCase{"LayerWithoutKind", Track(R"("terrain": {"layers": [{"tileSize": 3}]})"),
                "/terrain/layers/0/kind: required member is missing"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.what; });

TEST(TrackDefinition, InvalidJsonKeepsTheParserMessage) {
    auto result = TrackDefinition::Parse("{\"name\": ", "bad.track.json");
    ASSERT_FALSE(result.ok);
    // Only the length is compared, which leaves the JSON parser free to change its wording: the
    // prefix has 30 characters, so at least one more must follow.
    EXPECT_GT(result.error.size(), std::string("bad.track.json: invalid JSON: ").size());
}

TEST(TrackDefinition, MissingFileIsOneError) {
    auto result = TrackDefinition::Load("/nonexistent/folder/none.track.json");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "/nonexistent/folder/none.track.json: cannot read the file");
}

TEST(TrackDefinition, GroundNamesRoundTrip) {
    for (Ground ground : {Ground::Grass, Ground::Dirt, Ground::Sand}) {
        EXPECT_EQ(TrackDefinition::GroundFromName(TrackDefinition::GroundName(ground)), ground);
    }
    // Names are case-sensitive, and an unknown one gives an empty optional instead of a fallback
    // ground.
    EXPECT_FALSE(TrackDefinition::GroundFromName("Grass").has_value());
}

}  // namespace
