#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/reflect/TypeInfo.h"

// A track as its author writes it in assets/tracks/<name>.track.json: a closed centre line through control
// points, in driving order, with the start line at the first point, and hints for its surroundings. The
// builder turns it into geometry. A file names the members below; all but "name" and "points" are optional:
//
//   { "name": "harbour_loop", "width": 13, "verge": "grass", "vergeWidth": 6, "sceneryDensity": 1.2,
//     "seed": 101, "sky": "clear", "timeOfDay": 13.5, "gridSlots": 20,
//     "terrain": { "size": 0, "resolution": 257, "baseHeight": 0, "noiseAmplitude": 10, "noiseScale": 200,
//                  "blendWidth": 40, "layers": [{ "kind": "grass", "tileSize": 10 }, { "kind": "dirt" }] },
//     "points": [{ "position": [0, 0, 0], "width": 12, "bank": 3, "verge": "sand" }, ...] }
//
// The top-level "width" is the default for points that give none.
class TrackDefinition {
public:
    // What lies beside the road, and the terrain's texture layers.
    enum class Ground { Grass, Dirt, Sand };

    struct ControlPoint {
        PITLANE_RECORD(ControlPoint)

        Vector3 position;
        float width = 12;  // asphalt only, kerbs excluded
        // Roll about the driving direction in degrees; positive lowers the right edge, leaning the road
        // into a right-hand bend.
        float bank = 0;
        // Beside the road from this point to the next; unset means the track's default.
        std::optional<Ground> verge;

        bool operator==(const ControlPoint&) const = default;
    };

    struct TerrainLayer {
        PITLANE_RECORD(TerrainLayer)

        Ground kind = Ground::Grass;
        float tileSize = 10;  // metres per repeat of the layer's texture

        bool operator==(const TerrainLayer&) const = default;
    };

    struct Terrain {
        PITLANE_RECORD(Terrain)

        float size = 0;        // side of the square; 0 fits the track with a margin
        int resolution = 257;  // height samples per side
        float baseHeight = 0;
        float noiseAmplitude = 0;  // largest rise or dip of the ground's own shape
        float noiseScale = 200;    // metres across one hill of that shape
        float blendWidth = 40;     // metres over which the ground eases from the road to its own shape
        // In alpha-map order; a file that names none gets grass, dirt and sand.
        std::vector<TerrainLayer> layers;

        bool operator==(const Terrain&) const = default;
    };

    PITLANE_RECORD(TrackDefinition)

    std::string name;
    float width = 12;  // for control points that give none
    std::vector<ControlPoint> points;
    Ground verge = Ground::Grass;
    float vergeWidth = 4;
    std::optional<Terrain> terrain;
    float sceneryDensity = 1;  // trees and rocks per 100 m of track on each side
    uint32_t seed = 1;         // scenery placement and the terrain's shape
    std::string sky = "clear";
    float timeOfDay = 12;  // hours, 0..24
    // The field the track is timed for: the opening checkpoint budget starts behind its last slot. The
    // layout always holds a grid for the largest field.
    int gridSlots = 20;

    struct LoadResult;
    static LoadResult Load(const std::string& path);
    // `file` only labels the errors.
    static LoadResult Parse(std::string_view text, const std::string& file);

    static const char* GroundName(Ground ground);
    static std::optional<Ground> GroundFromName(std::string_view name);
    // The skies a renderer knows how to draw.
    static bool IsKnownSky(std::string_view sky);

    bool operator==(const TrackDefinition&) const = default;
};

struct TrackDefinition::LoadResult {
    bool ok = false;
    TrackDefinition definition;
    // "<file>: <member pointer>: <what is wrong>", or "<file>: <what is wrong>" for the file as a whole.
    std::string error;
};
