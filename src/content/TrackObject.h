#pragma once

#include <string>

#include "content/TrackLayout.h"
#include "platform/scene/Behaviour.h"

class GameObject;
class Material;
class PhysicMaterial;
class Transform;

// Builds a track's scene objects under its own object when it wakes, from a .track.json file: road, kerbs,
// verges and walls with their colliders and physics materials, the route under "Path", the grid under
// "spawnPoint", the finish line, checkpoints and speed traps under "CheckPoint", brake zones, nitro triggers,
// the time-trial start, terrain or flat ground, scenery, the surface table, skidmarks, sun and sky.
// It wakes before the race controller, which finds these objects by tag when it starts.
class TrackObject : public Behaviour {
    PITLANE_OBJECT(TrackObject, Behaviour)
public:
    std::string trackFile;  // assets-relative, e.g. "tracks/track0_harbour_loop.track.json"
    bool buildVisuals = true;
    bool buildScenery = true;
    bool built = false;

    // Layer of road, kerb, verge and ground colliders; walls stay on "Default" so the AI's sensors see them.
    static constexpr const char* kTrackLayer = "Track";
    // Trigger volumes sit where the AI's sensor rays ignore them.
    static constexpr const char* kTriggerLayer = "Ignore Raycast";

    void Awake() override;

    // The layout the objects were built from; empty until built. A track built without its look keeps no
    // copy of the road's meshes nor of the terrain's heights and weights.
    const TrackLayout& layout() const { return layout_; }

    // Builds from `trackFile` once; false (with the reason logged) when the file cannot be read.
    bool Build();

private:
    struct Palette;

    void BuildEnvironment(Transform* root);
    void BuildRoad(Transform* root, const Palette& palette);
    void BuildRoute(Transform* root);
    void BuildGrid(Transform* root);
    void BuildGates(Transform* root, const Palette& palette);
    void BuildVolumes(Transform* root);
    void BuildGround(Transform* root, const Palette& palette);
    void BuildScenery(Transform* root, const Palette& palette);
    void BuildSurfaces(Transform* root, const Palette& palette);
    void LinkRaceManager(Transform* timeTrialStart);
    void DropBuiltGrids();

    TrackLayout layout_;
};
