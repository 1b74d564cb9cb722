#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/TrackDefinition.h"
#include "platform/core/Color.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

// Everything a track's scene is made of, as plain data in world space (metres, y up): the meshes, the route,
// the grid, the trigger volumes, the terrain and the scenery. TrackBuilder makes it; a scene step turns it into
// objects. Distances are along the centre line from the start line, in driving order.
class TrackLayout {
public:
    using Ground = TrackDefinition::Ground;

    // size is in the box's own axes: x across the road, y up, z along it.
    struct Box {
        Vector3 center;
        Quaternion rotation;
        Vector3 size;

        bool operator==(const Box&) const = default;
    };

    struct Pose {
        Vector3 position;
        Quaternion rotation;

        bool operator==(const Pose&) const = default;
    };

    // Triangles wind clockwise seen from the front (the side the normals face).
    struct MeshData {
        std::vector<Vector3> vertices;
        std::vector<Vector3> normals;
        std::vector<Vector2> uvs;   // u across and v along the road, both in metres, so textures tile
        std::vector<Color> colors;  // empty, or one per vertex
        std::vector<int> triangles;

        bool operator==(const MeshData&) const = default;
    };

    struct VergeStrip {
        Ground kind = Ground::Grass;
        MeshData mesh;

        bool operator==(const VergeStrip&) const = default;
    };

    // One stretch of road, the unit a renderer culls.
    struct Chunk {
        float startDistance = 0;
        float endDistance = 0;
        Vector3 boundsMin;
        Vector3 boundsMax;
        MeshData road;
        MeshData kerbs;                  // both edges, red and white stripes in the vertex colours
        std::vector<VergeStrip> verges;  // one per kind present in the chunk
        std::vector<Box> walls;

        bool operator==(const Chunk&) const = default;
    };

    // The centre line as the meshes were cut from it.
    struct CentreSample {
        float distance = 0;
        Vector3 position;
        Vector3 forward;
        Vector3 right;        // across the road surface, banked
        float width = 0;      // asphalt
        float curvature = 0;  // seen from above, positive bending right

        bool operator==(const CentreSample&) const = default;
    };

    struct RouteNode {
        float distance = 0;
        Vector3 position;
        Vector3 forward;

        bool operator==(const RouteNode&) const = default;
    };

    struct GridSlot {
        float distance = 0;  // negative: behind the line
        float lateral = 0;   // from the centre line, positive to the right
        Pose pose;

        bool operator==(const GridSlot&) const = default;
    };

    struct Corner {
        float startDistance = 0;
        float apexDistance = 0;
        float endDistance = 0;
        float curvature = 0;    // at the apex, smoothed, signed as in CentreSample
        float targetSpeed = 0;  // m/s a car can hold at the apex

        bool operator==(const Corner&) const = default;
    };

    enum class CheckpointKind { Speedtrap, TimeCheckpoint };

    struct Checkpoint {
        CheckpointKind kind = CheckpointKind::TimeCheckpoint;
        float distance = 0;
        float timeToAdd = 0;  // seconds for the stretch to the next checkpoint
        Box box;

        bool operator==(const Checkpoint&) const = default;
    };

    struct BrakeZone {
        float startDistance = 0;
        float brakingLength = 0;  // from the start to the bend's entry, where hard braking ends
        float length = 0;         // from the start to the corner's apex, where the zone ends
        float approachSpeed = 0;  // the fastest a car arrives at the start, m/s
        float targetSpeed = 0;    // m/s
        float curvature = 0;      // of the corner it protects
        std::vector<Box> boxes;   // overlapping pieces following the road

        bool operator==(const BrakeZone&) const = default;
    };

    struct NitroTrigger {
        float distance = 0;
        float straightLength = 0;  // road ahead before the next brake zone or corner
        Box box;

        bool operator==(const NitroTrigger&) const = default;
    };

    // A square heightfield. Heights are world y at the grid points; the alpha map holds one weight per layer
    // and cell, weights of a cell summing to 1.
    struct Terrain {
        Vector3 origin;  // the corner with the smallest x and z
        float size = 0;
        int resolution = 0;          // height samples per side
        std::vector<float> heights;  // row by row along z, resolution x resolution
        int alphaResolution = 0;     // cells per side
        std::vector<TrackDefinition::TerrainLayer> layers;
        std::vector<float> alphas;  // (row * alphaResolution + column) * layers.size() + layer

        float Spacing() const { return resolution > 1 ? size / (resolution - 1) : 0; }
        float HeightAtSample(int column, int row) const { return heights[row * resolution + column]; }
        // Bilinear between the grid points; clamped to the edges outside.
        float HeightAt(float x, float z) const;
        // The cell holding the point, clamped to the edges.
        std::vector<float> WeightsAt(float x, float z) const;
        bool Contains(float x, float z) const;

        bool operator==(const Terrain&) const = default;
    };

    enum class SceneryKind { Tree, Rock, Post };

    struct ScenerySpot {
        SceneryKind kind = SceneryKind::Tree;
        Vector3 position;  // on the ground
        float yaw = 0;     // degrees
        float scale = 1;

        bool operator==(const ScenerySpot&) const = default;
    };

    // Edges of the cross-section, measured from the road's edge outward.
    static constexpr float kKerbWidth = 1.0f;
    static constexpr float kWallThickness = 0.6f;
    static constexpr float kWallHeight = 1.8f;  // above the road: well over a car body

    std::string name;
    float length = 0;
    float vergeWidth = 0;
    std::vector<CentreSample> centreLine;
    std::vector<Chunk> chunks;
    std::vector<RouteNode> route;
    std::vector<GridSlot> grid;
    Box finishLine;
    Pose timeTrialStart;
    std::vector<Checkpoint> checkpoints;  // in driving order, speed traps among them
    float firstCheckpointTime = 0;        // seconds a checkpoint race starts with, grid to first gate
    std::vector<Corner> corners;
    std::vector<BrakeZone> brakeZones;
    std::vector<NitroTrigger> nitroTriggers;
    std::optional<Terrain> terrain;
    float groundHeight = 0;  // a flat ground under tracks without terrain
    std::vector<ScenerySpot> scenery;
    std::string sky;
    float timeOfDay = 12;

    // Half the width from the centre line to the outer face of a wall.
    float CorridorHalfWidth(float roadWidth) const {
        return roadWidth * 0.5f + kKerbWidth + vergeWidth + kWallThickness;
    }

    bool operator==(const TrackLayout&) const = default;
};
