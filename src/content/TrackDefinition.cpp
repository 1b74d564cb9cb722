/*
 * Reads a track definition from JSON and refuses one that breaks its rules. Load fetches the
 * file's text and hands it to Parse, which turns it into JSON and passes that to ReadTrack. There
 * the Reflect tables fill the fields first, then the Check functions test what a table cannot
 * express and fill in defaults that depend on other members. They stop at the first problem and
 * report it through the shared ReadContext, whose nested scopes say which member is at fault.
 */
#include "content/TrackDefinition.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "platform/json/JsonValue.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/NamedEnumCodec.h"

// The spellings accepted for a layer's "kind". GroundName repeats them and GroundFromName lists
// the same grounds, so a new ground has to be added in all three places.
template <>
struct EnumNames<TrackDefinition::Ground> {
    static constexpr std::pair<TrackDefinition::Ground, const char*> names[] = {
        {TrackDefinition::Ground::Grass, "grass"},
        {TrackDefinition::Ground::Dirt, "dirt"},
        {TrackDefinition::Ground::Sand, "sand"}};
};
// Has to stand before the tables below, because a template specialisation must be declared before
// its first use.
template <>
struct FieldCodec<TrackDefinition::Ground> : NamedEnumCodec<TrackDefinition::Ground> {};

// Unknown members are refused (the read is strict): a misspelt "bank" would otherwise silently give a flat road.
void TrackDefinition::ControlPoint::Reflect(TypeBuilder<ControlPoint>& type) {
    // A width left out of the file is replaced later, in CheckPoints, by the track's own width.
    type.Field("position", &ControlPoint::position)
        .Range(-100000, 100000, "m")
        .Field("width", &ControlPoint::width)
        .Range(4, 40, "m")
        .Field("bank", &ControlPoint::bank)
        .Range(-45, 45, "degrees")
        .Field("verge", &ControlPoint::verge);
}

void TrackDefinition::TerrainLayer::Reflect(TypeBuilder<TerrainLayer>& type) {
    type.Field("kind", &TerrainLayer::kind).Field("tileSize", &TerrainLayer::tileSize).Range(0.1, 1000, "m");
}

void TrackDefinition::Terrain::Reflect(TypeBuilder<Terrain>& type) {
    type.Field("size", &Terrain::size)
        .Range(0, 20000, "m")
        .Field("resolution", &Terrain::resolution)
        .Range(17, 2049)
        .Field("baseHeight", &Terrain::baseHeight)
        .Range(-1000, 1000, "m")
        .Field("noiseAmplitude", &Terrain::noiseAmplitude)
        .Range(0, 200, "m")
        .Field("noiseScale", &Terrain::noiseScale)
        .Range(10, 5000, "m")
        .Field("blendWidth", &Terrain::blendWidth)
        .Range(1, 500, "m")
        .Field("layers", &Terrain::layers);
}

// The table does not say which members must be present; ReadTrack demands "name" and "points"
// itself.
void TrackDefinition::Reflect(TypeBuilder<TrackDefinition>& type) {
    type.Field("name", &TrackDefinition::name)
        .Field("width", &TrackDefinition::width)
        .Range(4, 40, "m")
        .Field("verge", &TrackDefinition::verge)
        .Field("vergeWidth", &TrackDefinition::vergeWidth)
        .Range(0.5, 50, "m")
        .Field("terrain", &TrackDefinition::terrain)
        .Field("sceneryDensity", &TrackDefinition::sceneryDensity)
        .Range(0, 20)
        .Field("seed", &TrackDefinition::seed)
        .Range(0, UINT32_MAX)
        .Field("sky", &TrackDefinition::sky)
        .Field("timeOfDay", &TrackDefinition::timeOfDay)
        .Range(0, 24, "hours")
        .Field("gridSlots", &TrackDefinition::gridSlots)
        .Range(1, 64)
        .Field("points", &TrackDefinition::points);
}

namespace {

using Ground = TrackDefinition::Ground;

// The scope is opened only on failure, so that the error points at the missing member and not at
// the object around it.
bool Required(const JsonValue& object, const char* key, ReadContext& context) {
    if (object.Has(key)) return true;
    ReadContext::Scope scope(context, key);
    return context.Fail("required member is missing");
}

// An absent member passes: Required has already refused a missing name, and a missing sky keeps
// its default.
bool NotEmpty(const std::string& text, const JsonValue& object, const char* key, ReadContext& context) {
    if (!object.Has(key) || !text.empty()) return true;
    ReadContext::Scope scope(context, key);
    return context.Fail("expected a non-empty string");
}

// What the field tables cannot say: the layers' count and kinds.
bool CheckTerrain(const JsonValue& file, TrackDefinition::Terrain& terrain, ReadContext& context) {
    ReadContext::Scope inTerrain(context, "terrain");
    // Asks the JSON, not the filled list, so that leaving "layers" out gives the three defaults
    // while writing an empty array is an error.
    const JsonValue* layers = file.Find("layers");
    if (!layers) {
        terrain.layers = {{Ground::Grass, 10}, {Ground::Dirt, 8}, {Ground::Sand, 6}};
        return true;
    }
    ReadContext::Scope inLayers(context, "layers");
    if (terrain.layers.empty() || terrain.layers.size() > 3)
        return context.Fail("expected an array of one to three layers");
    for (size_t i = 0; i < terrain.layers.size(); ++i) {
        ReadContext::Scope inLayer(context, i);
        // After reading, a kind left out looks the same as one written with the default value, so
        // only the JSON can tell them apart. Both arrays share the same indices.
        if (!Required((*layers)[i], "kind", context)) return false;
        // Each layer is compared with those before it, so for grass, dirt, grass the error is
        // reported on the third.
        for (size_t j = 0; j < i; ++j) {
            if (terrain.layers[j].kind != terrain.layers[i].kind) continue;
            ReadContext::Scope inKind(context, "kind");
            return context.Fail(std::string("layer \"") + TrackDefinition::GroundName(terrain.layers[i].kind) +
                                "\" is listed twice");
        }
    }
    return true;
}

// A closed line through distinct points; points without a width take the file's.
bool CheckPoints(const JsonValue& file, TrackDefinition& track, ReadContext& context) {
    ReadContext::Scope inPoints(context, "points");
    auto& points = track.points;
    // TrackBuilder::Build needs the same minimum of four and returns a nearly empty layout below
    // it.
    if (points.size() < 4) return context.Fail("a closed track needs at least four control points");
    for (size_t i = 0; i < points.size(); ++i) {
        if (!file[i].Has("width")) points[i].width = track.width;
        // The distance is taken in three dimensions, and exactly 1 m is still accepted.
        if (i > 0 && Vector3::Distance(points[i - 1].position, points[i].position) < 1) {
            ReadContext::Scope inPoint(context, i);
            ReadContext::Scope inPosition(context, "position");
            return context.Fail("less than 1 m from the previous control point");
        }
    }
    // The last and first points are neighbours on the loop, so they need the same spacing. The
    // error is reported on the last point, the one to delete when a file repeats its start.
    if (Vector3::Distance(points.back().position, points.front().position) < 1) {
        ReadContext::Scope inPoint(context, points.size() - 1);
        ReadContext::Scope inPosition(context, "position");
        return context.Fail("repeats the first control point; the loop closes by itself");
    }
    return true;
}

bool ReadTrack(const JsonValue& document, TrackDefinition& track, ReadContext& context) {
    if (!document.isObject()) return context.Fail("expected an object describing a track");
    if (!Required(document, "name", context) || !Required(document, "points", context)) return false;
    // Must come before the checks below, which compare the filled definition with the JSON it came
    // from.
    if (!ReadFields(TypeOf<TrackDefinition>(), &track, document, context)) return false;
    // Tested ahead of IsKnownSky so that an empty sky gets this message and not the list of
    // choices.
    if (!NotEmpty(track.name, document, "name", context) || !NotEmpty(track.sky, document, "sky", context))
        return false;
    if (!TrackDefinition::IsKnownSky(track.sky)) {
        ReadContext::Scope scope(context, "sky");
        return context.Fail("expected \"clear\", \"cloudy\", \"overcast\" or \"hazy\", found \"" + track.sky + "\"");
    }
    if (track.terrain && !CheckTerrain(*document.Find("terrain"), *track.terrain, context)) return false;
    // Required has already shown that "points" is there, so the result of Find can be
    // dereferenced.
    return CheckPoints(*document.Find("points"), track, context);
}

}  // namespace

TrackDefinition::LoadResult TrackDefinition::Load(const std::string& path) {
    // Binary mode hands the bytes to the parser unchanged, with no translation of line endings.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LoadResult result;
        result.error = path + ": cannot read the file";
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

// Opens no file: the name passed in serves only to label error messages.
TrackDefinition::LoadResult TrackDefinition::Parse(std::string_view text, const std::string& file) {
    LoadResult result;
    JsonValue::ParseResult parsed = JsonValue::Parse(text);
    if (!parsed.ok) {
        result.error = file + ": " + parsed.Message();
        return result;
    }
    ReadContext context(file);
    if (!ReadTrack(parsed.value, result.definition, context)) {
        result.error = context.error();
        // A read that fails midway may have filled some fields; the reset keeps a half-read track
        // from reaching the caller.
        result.definition = {};
        return result;
    }
    result.ok = true;
    return result;
}

const char* TrackDefinition::GroundName(Ground ground) {
    switch (ground) {
        case Ground::Grass:
            return "grass";
        case Ground::Dirt:
            return "dirt";
        case Ground::Sand:
            return "sand";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "grass";
}

// The match is exact, case included: "sand" is found, "Sand" gives nothing.
std::optional<TrackDefinition::Ground> TrackDefinition::GroundFromName(std::string_view name) {
    for (Ground ground : {Ground::Grass, Ground::Dirt, Ground::Sand}) {
        if (name == GroundName(ground)) return ground;
    }
    return std::nullopt;
}

// The error text in ReadTrack spells out the same four names, so the two have to change together.
bool TrackDefinition::IsKnownSky(std::string_view sky) {
    return sky == "clear" || sky == "cloudy" || sky == "overcast" || sky == "hazy";
}
