#include "content/TrackDefinition.h"

#include <array>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "platform/json/JsonValue.h"

namespace {

using Ground = TrackDefinition::Ground;

// Walks one parsed file, keeping the JSON pointer of the member being read so the first error can name it.
struct Reader {
    std::string file;
    std::vector<std::string> path;
    std::string error;

    bool Fail(const std::string& message) {
        if (error.empty()) error = file + ": " + Pointer() + ": " + message;
        return false;
    }

    std::string Pointer() const {
        if (path.empty()) return "/";
        std::string pointer;
        for (const std::string& segment : path) {
            pointer += '/';
            for (char c : segment) {
                if (c == '~')
                    pointer += "~0";
                else if (c == '/')
                    pointer += "~1";
                else
                    pointer += c;
            }
        }
        return pointer;
    }

    // Unknown members are refused: a misspelt "bank" would otherwise silently give a flat road.
    bool OnlyMembers(const JsonValue& object, std::initializer_list<std::string_view> known) {
        for (const auto& [key, value] : object.members()) {
            bool found = false;
            for (std::string_view name : known) found = found || key == name;
            if (!found) {
                path.push_back(key);
                Fail("unknown member");
                path.pop_back();
                return false;
            }
        }
        return true;
    }

    bool Number(const JsonValue& object, std::string_view key, float& out, float min, float max,
                bool required = false) {
        const JsonValue* value = object.Find(key);
        path.emplace_back(key);
        bool ok = true;
        if (!value) {
            if (required) ok = Fail("required member is missing");
        } else if (!value->isNumber()) {
            ok = Fail(std::string("expected a number, found ") + JsonValue::KindName(value->kind()));
        } else {
            double number = value->asDouble();
            if (number < min || number > max) {
                std::ostringstream text;
                text << "expected a number from " << min << " to " << max << ", found " << number;
                ok = Fail(text.str());
            } else {
                out = static_cast<float>(number);
            }
        }
        path.pop_back();
        return ok;
    }

    bool Integer(const JsonValue& object, std::string_view key, int64_t& out, int64_t min, int64_t max) {
        const JsonValue* value = object.Find(key);
        if (!value) return true;
        path.emplace_back(key);
        bool ok = true;
        if (!value->isInt()) {
            ok = Fail(std::string("expected an integer, found ") + JsonValue::KindName(value->kind()));
        } else if (value->asInt() < min || value->asInt() > max) {
            ok = Fail("expected an integer from " + std::to_string(min) + " to " + std::to_string(max) + ", found " +
                      std::to_string(value->asInt()));
        } else {
            out = value->asInt();
        }
        path.pop_back();
        return ok;
    }

    bool Text(const JsonValue& object, std::string_view key, std::string& out, bool required = false) {
        const JsonValue* value = object.Find(key);
        path.emplace_back(key);
        bool ok = true;
        if (!value) {
            if (required) ok = Fail("required member is missing");
        } else if (!value->isString()) {
            ok = Fail(std::string("expected a string, found ") + JsonValue::KindName(value->kind()));
        } else if (value->asString().empty()) {
            ok = Fail("expected a non-empty string");
        } else {
            out = value->asString();
        }
        path.pop_back();
        return ok;
    }

    bool GroundKind(const JsonValue& object, std::string_view key, std::optional<Ground>& out) {
        std::string name;
        if (!Text(object, key, name)) return false;
        if (name.empty()) return true;
        out = TrackDefinition::GroundFromName(name);
        if (out) return true;
        path.emplace_back(key);
        Fail("expected \"grass\", \"dirt\" or \"sand\", found \"" + name + "\"");
        path.pop_back();
        return false;
    }

    bool Position(const JsonValue& object, Vector3& out) {
        const JsonValue* value = object.Find("position");
        path.emplace_back("position");
        bool ok = true;
        if (!value) {
            ok = Fail("required member is missing");
        } else if (!value->isArray() || value->size() != 3) {
            ok = Fail("expected an array of three numbers [x, y, z]");
        } else {
            std::array<float, 3> xyz{};
            for (size_t i = 0; i < 3 && ok; ++i) {
                const JsonValue& item = (*value)[i];
                if (!item.isNumber() || std::abs(item.asDouble()) > 100000) {
                    path.push_back(std::to_string(i));
                    ok = Fail("expected a coordinate within 100 km of the origin");
                    path.pop_back();
                } else {
                    xyz[i] = static_cast<float>(item.asDouble());
                }
            }
            out = {xyz[0], xyz[1], xyz[2]};
        }
        path.pop_back();
        return ok;
    }

    bool Terrain(const JsonValue& value, TrackDefinition::Terrain& terrain) {
        if (!value.isObject()) return Fail("expected an object");
        if (!OnlyMembers(value,
                         {"size", "resolution", "baseHeight", "noiseAmplitude", "noiseScale", "blendWidth", "layers"}))
            return false;
        int64_t resolution = terrain.resolution;
        if (!Number(value, "size", terrain.size, 0, 20000) || !Integer(value, "resolution", resolution, 17, 2049) ||
            !Number(value, "baseHeight", terrain.baseHeight, -1000, 1000) ||
            !Number(value, "noiseAmplitude", terrain.noiseAmplitude, 0, 200) ||
            !Number(value, "noiseScale", terrain.noiseScale, 10, 5000) ||
            !Number(value, "blendWidth", terrain.blendWidth, 1, 500))
            return false;
        terrain.resolution = static_cast<int>(resolution);

        const JsonValue* layers = value.Find("layers");
        if (!layers) {
            terrain.layers = {{Ground::Grass, 10}, {Ground::Dirt, 8}, {Ground::Sand, 6}};
            return true;
        }
        path.emplace_back("layers");
        if (!layers->isArray() || layers->size() == 0 || layers->size() > 3) {
            return Fail("expected an array of one to three layers");
        }
        for (size_t i = 0; i < layers->size(); ++i) {
            const JsonValue& item = (*layers)[i];
            path.push_back(std::to_string(i));
            if (!item.isObject()) return Fail("expected an object");
            if (!OnlyMembers(item, {"kind", "tileSize"})) return false;
            TrackDefinition::TerrainLayer layer;
            std::optional<Ground> kind;
            if (!item.Has("kind")) {
                path.emplace_back("kind");
                return Fail("required member is missing");
            }
            if (!GroundKind(item, "kind", kind) || !Number(item, "tileSize", layer.tileSize, 0.1f, 1000)) return false;
            layer.kind = *kind;
            for (const auto& earlier : terrain.layers) {
                if (earlier.kind == layer.kind) {
                    path.emplace_back("kind");
                    return Fail(std::string("layer \"") + TrackDefinition::GroundName(layer.kind) +
                                "\" is listed twice");
                }
            }
            terrain.layers.push_back(layer);
            path.pop_back();
        }
        path.pop_back();
        return true;
    }

    bool Points(const JsonValue& document, TrackDefinition& track, float defaultWidth) {
        const JsonValue* points = document.Find("points");
        path.emplace_back("points");
        if (!points) return Fail("required member is missing");
        if (!points->isArray())
            return Fail(std::string("expected an array, found ") + JsonValue::KindName(points->kind()));
        if (points->size() < 4) return Fail("a closed track needs at least four control points");
        for (size_t i = 0; i < points->size(); ++i) {
            const JsonValue& item = (*points)[i];
            path.push_back(std::to_string(i));
            if (!item.isObject()) return Fail("expected an object");
            if (!OnlyMembers(item, {"position", "width", "bank", "verge"})) return false;
            TrackDefinition::ControlPoint point;
            point.width = defaultWidth;
            if (!Position(item, point.position) || !Number(item, "width", point.width, 4, 40) ||
                !Number(item, "bank", point.bank, -45, 45) || !GroundKind(item, "verge", point.verge))
                return false;
            if (!track.points.empty() && Vector3::Distance(track.points.back().position, point.position) < 1) {
                path.emplace_back("position");
                return Fail("less than 1 m from the previous control point");
            }
            track.points.push_back(point);
            path.pop_back();
        }
        if (Vector3::Distance(track.points.back().position, track.points.front().position) < 1) {
            path.push_back(std::to_string(points->size() - 1));
            path.emplace_back("position");
            return Fail("repeats the first control point; the loop closes by itself");
        }
        path.pop_back();
        return true;
    }

    bool Track(const JsonValue& document, TrackDefinition& track) {
        if (!document.isObject()) return Fail("expected an object describing a track");
        if (!OnlyMembers(document, {"name", "width", "verge", "vergeWidth", "terrain", "sceneryDensity", "seed", "sky",
                                    "timeOfDay", "gridSlots", "points"}))
            return false;
        float width = 12;
        std::optional<Ground> verge;
        int64_t seed = track.seed;
        int64_t gridSlots = track.gridSlots;
        if (!Text(document, "name", track.name, true) || !Number(document, "width", width, 4, 40) ||
            !GroundKind(document, "verge", verge) || !Number(document, "vergeWidth", track.vergeWidth, 0.5f, 50) ||
            !Number(document, "sceneryDensity", track.sceneryDensity, 0, 20) ||
            !Integer(document, "seed", seed, 0, UINT32_MAX) || !Text(document, "sky", track.sky) ||
            !Number(document, "timeOfDay", track.timeOfDay, 0, 24) || !Integer(document, "gridSlots", gridSlots, 1, 64))
            return false;
        if (verge) track.verge = *verge;
        track.seed = static_cast<uint32_t>(seed);
        track.gridSlots = static_cast<int>(gridSlots);
        if (!TrackDefinition::IsKnownSky(track.sky)) {
            path.emplace_back("sky");
            return Fail("expected \"clear\", \"cloudy\", \"overcast\" or \"hazy\", found \"" + track.sky + "\"");
        }
        if (const JsonValue* terrain = document.Find("terrain")) {
            path.emplace_back("terrain");
            track.terrain.emplace();
            if (!Terrain(*terrain, *track.terrain)) return false;
            path.pop_back();
        }
        return Points(document, track, width);
    }
};

}  // namespace

TrackDefinition::LoadResult TrackDefinition::Load(const std::string& path) {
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

TrackDefinition::LoadResult TrackDefinition::Parse(std::string_view text, const std::string& file) {
    LoadResult result;
    JsonValue::ParseResult parsed = JsonValue::Parse(text);
    if (!parsed.ok) {
        result.error = file + ": " + parsed.Message();
        return result;
    }
    Reader reader{file, {}, {}};
    if (!reader.Track(parsed.value, result.definition)) {
        result.error = reader.error;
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
    return "grass";
}

std::optional<TrackDefinition::Ground> TrackDefinition::GroundFromName(std::string_view name) {
    for (Ground ground : {Ground::Grass, Ground::Dirt, Ground::Sand}) {
        if (name == GroundName(ground)) return ground;
    }
    return std::nullopt;
}

bool TrackDefinition::IsKnownSky(std::string_view sky) {
    return sky == "clear" || sky == "cloudy" || sky == "overcast" || sky == "hazy";
}
