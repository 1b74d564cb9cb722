/*
 * Runs the track object from file name to finished scene and compares what it built with the
 * layout it holds: tagged race objects, colliders, terrain, drawn meshes and log lines. Most tests
 * go through one fixture helper that sets the file on an inactive object and then activates it,
 * and they read the result at once because the build happens during activation. A test that needs
 * another flag repeats that order by hand. Where several tracks are loaded in turn, the log is
 * cleared before each load and the track destroyed after it, so one case does not leak into the
 * next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/TerrainPatch.h"
#include "content/TrackBuilder.h"
#include "content/TrackDefinition.h"
#include "content/TrackObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CompoundBoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/World.h"
#include "race/Brakezone.h"
#include "race/Checkpoint.h"
#include "race/CheckpointContainer.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/SpawnpointContainer.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "support/EngineTest.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/SurfaceManager.h"

namespace {

class TrackObjectTest : public EngineTest {
protected:
    // A track object as a scene file would give it: fields set before it wakes.
    TrackObject* MakeTrack(const std::string& file, bool withRace = false) {
        GameObject* object = GameObject::Create("Track");
        object->SetActive(false);
        // The opponents are copied from templates at this point, so a test has to fill that list
        // before it calls this helper; later additions would not reach the race manager.
        if (withRace) {
            object->AddComponent<RankManager>();
            RaceManager* race = object->AddComponent<RaceManager>();
            for (GameObject* original : templates) race->opponentCars.push_back(original);
        }
        TrackObject* track = object->AddComponent<TrackObject>();
        track->trackFile = file;
        // The build runs inside this call, so the returned track is already built or refused.
        object->SetActive(true);
        return track;
    }

    // Direct children only, in sibling order, which lets a test match child k with entry k of a
    // layout list.
    static std::vector<Transform*> Children(GameObject* object) {
        std::vector<Transform*> out;
        for (size_t k = 0; k < object->transform()->childCount(); ++k) out.push_back(object->transform()->GetChild(k));
        return out;
    }

    // Counts components, not objects, so two of the same type on one object count twice. An empty
    // accept takes each component; a given one may also gather totals on the side, as the wall
    // check does.
    template <typename T>
    static int CountUnder(Transform* root, const std::function<bool(T&)>& accept = {}) {
        int count = 0;
        root->gameObject()->VisitHierarchy(true, [&](const GameObject& object) {
            for (T* component : object.GetComponents<T>())
                if (!accept || accept(*component)) ++count;
            return true;
        });
        return count;
    }

    // A racer whose body the race core places and which stands still.
    static void AddRacerParts(GameObject* racer, const std::string& name) {
        auto* body = racer->AddComponent<Rigidbody>();
        // Contacts and forces do not move a kinematic body, so many frames later the racer can
        // still be compared with its grid slot.
        body->SetIsKinematic(true);
        body->useGravity = false;
        racer->AddComponent<BoxCollider>()->SetSize(Vector3(2, 1.2f, 4));
        auto* stats = racer->AddComponent<Statistics>();
        stats->racerDetails.racerName = name;
        stats->racerDetails.vehicleName = name;
        racer->AddComponent<ProgressTracker>();
    }

    // Filled only by the race test, which also destroys the objects at its end.
    std::vector<GameObject*> templates;
};

const char* const kTrack0 = "tracks/track0_harbour_loop.track.json";

TEST_F(TrackObjectTest, Track0HasEverythingTheRaceCoreFindsByTag) {
    TrackObject* track = MakeTrack(kTrack0);
    ASSERT_TRUE(track->built);
    const TrackLayout& layout = track->layout();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);

    GameObject* path = GameObject::FindWithTag("Path");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->name, "Path");
    auto* circuit = path->GetComponent<WaypointCircuit>();
    ASSERT_NE(circuit, nullptr);
    ASSERT_TRUE(circuit->HasRoute());
    ASSERT_EQ(circuit->Waypoints().size(), layout.route.size());
    // Children in driving order, as the race core walks them.
    std::vector<Transform*> nodes = RaceManager::ChildNodes(path->transform());
    ASSERT_EQ(nodes.size(), layout.route.size());
    // The sizes asserted above make k valid in all three lists. The child walk and the circuit
    // must yield the very same transforms, not merely equal positions.
    for (size_t k = 0; k < nodes.size(); ++k) {
        EXPECT_EQ(nodes[k], circuit->Waypoints()[k].get());
        EXPECT_LT((nodes[k]->position() - layout.route[k].position).magnitude(), 1e-3f) << k;
    }
    // The last cumulative distance has to agree with the lap length within two percent, so a
    // length of 3000 leaves room for 60 either way.
    EXPECT_NEAR(circuit->distances.back(), layout.length, layout.length * 0.02f);

    GameObject* grid = GameObject::FindWithTag("spawnPoint");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->GetComponent<SpawnpointContainer>(), nullptr);
    ASSERT_EQ(RaceManager::ChildNodes(grid->transform()).size(), layout.grid.size());
    // A slot for every racer of the largest field the race controller takes.
    EXPECT_EQ(layout.grid.size(), static_cast<size_t>(RaceManager::kMaxRacers));

    GameObject* finish = GameObject::FindWithTag("FinishLine");
    ASSERT_NE(finish, nullptr);
    ASSERT_NE(finish->GetComponent<BoxCollider>(), nullptr);
    EXPECT_TRUE(finish->GetComponent<BoxCollider>()->isTrigger());
    EXPECT_EQ(finish->layer, ProjectSettings::NameToLayer("Ignore Raycast"));

    GameObject* checkpoints = GameObject::FindWithTag("CheckPoint");
    ASSERT_NE(checkpoints, nullptr);
    ASSERT_NE(checkpoints->GetComponent<CheckpointContainer>(), nullptr);
    std::vector<Transform*> gates = Children(checkpoints);
    ASSERT_EQ(gates.size(), layout.checkpoints.size());
    for (size_t k = 0; k < gates.size(); ++k) {
        auto* checkpoint = gates[k]->gameObject()->GetComponent<Checkpoint>();
        ASSERT_NE(checkpoint, nullptr);
        // Gate k belongs to layout checkpoint k. Any kind other than a speed trap is expected to
        // become a time checkpoint.
        bool trap = layout.checkpoints[k].kind == TrackLayout::CheckpointKind::Speedtrap;
        EXPECT_EQ(checkpoint->checkpointType, trap ? CheckpointType::Speedtrap : CheckpointType::TimeCheckpoint);
        EXPECT_FLOAT_EQ(checkpoint->timeToAdd, layout.checkpoints[k].timeToAdd);
        EXPECT_TRUE(gates[k]->gameObject()->GetComponent<BoxCollider>()->isTrigger());
    }

    // A zone may be made of several boxes and each box carries its own component, so zones of 3
    // and 2 boxes must give 5.
    size_t zonePieces = 0;
    for (const TrackLayout::BrakeZone& zone : layout.brakeZones) zonePieces += zone.boxes.size();
    ASSERT_GT(zonePieces, 0u);
    EXPECT_EQ(CountUnder<Brakezone>(track->transform()), static_cast<int>(zonePieces));
    // The filter picks out offenders, so a count of zero means each piece has a positive target
    // speed. The later checks that expect zero work the same way.
    EXPECT_EQ(CountUnder<Brakezone>(track->transform(), [](Brakezone& z) { return z.targetSpeed <= 0; }), 0);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("NitroTrigger").size(), layout.nitroTriggers.size());
    // Keeps the equality above from passing as zero against zero.
    EXPECT_GT(layout.nitroTriggers.size(), 0u);
}

TEST_F(TrackObjectTest, SurfacesCarryTheMaterialsTheWheelsAndSurfaceTableKnow) {
    TrackObject* track = MakeTrack(kTrack0);
    ASSERT_TRUE(track->built);
    int trackLayer = ProjectSettings::NameToLayer("Track");
    // Makes a filter for one material name. The material is tested for null first, because the
    // filter runs on every mesh collider under the track, including any without one.
    auto named = [](const char* name) {
        return [name](MeshCollider& c) { return c.sharedMaterial() && c.sharedMaterial()->name == name; };
    };
    // Exactly one asphalt collider per chunk; kerbs and grass only have to be present somewhere.
    EXPECT_EQ(CountUnder<MeshCollider>(track->transform(), named("Asphalt")),
              static_cast<int>(track->layout().chunks.size()));
    EXPECT_GT(CountUnder<MeshCollider>(track->transform(), named("Kerb")), 0);
    EXPECT_GT(CountUnder<MeshCollider>(track->transform(), named("Grass")), 0);
    EXPECT_EQ(CountUnder<MeshCollider>(track->transform(),
                                       [&](MeshCollider& c) { return c.gameObject()->layer != trackLayer; }),
              0);
    int walls = 0;
    for (const TrackLayout::Chunk& chunk : track->layout().chunks) walls += static_cast<int>(chunk.walls.size());
    EXPECT_GT(walls, 0);
    int wallBoxes = 0;
    // The filter does two jobs: it accepts solid colliders of the wall material and adds up their
    // boxes. Matching the unfiltered count proves that no other kind of compound collider hangs
    // under the track. The second count has no filter, so the boxes are summed once.
    EXPECT_EQ(CountUnder<CompoundBoxCollider>(track->transform(),
                                              [&](CompoundBoxCollider& c) {
                                                  bool wall = !c.isTrigger() && c.sharedMaterial() &&
                                                              c.sharedMaterial()->name == "Wall";
                                                  if (wall) wallBoxes += static_cast<int>(c.boxes.size());
                                                  return wall;
                                              }),
              CountUnder<CompoundBoxCollider>(track->transform()));
    EXPECT_EQ(wallBoxes, walls);

    // A ray down onto the first grid slot meets asphalt, the ground behind the wall meets grass.
    Vector3 slot = track->layout().grid.front().pose.position;
    RaycastHit hit;
    // The ray starts 5 above the slot and is 20 long, so it still finds a road surface up to 15
    // below the slot's position.
    ASSERT_TRUE(Physics::Raycast(slot + Vector3(0, 5, 0), Vector3::down, hit, 20));
    ASSERT_NE(hit.collider->sharedMaterial(), nullptr);
    EXPECT_EQ(hit.collider->sharedMaterial()->name, "Asphalt");

    auto* surfaces = Object::FindObjectOfType<SurfaceManager>();
    ASSERT_NE(surfaces, nullptr);
    // Three names count as off road, and the surface type and the penalty flag must both follow
    // that split. Adding a surface means updating this list and the expected size of 5.
    for (const auto& surface : surfaces->physicMaterialSurface) {
        bool offRoad = surface.surfaceName == "Grass" || surface.surfaceName == "Dirt" || surface.surfaceName == "Sand";
        EXPECT_EQ(surface.surfaceType,
                  offRoad ? SurfaceManager::SurfaceType::OffRoad : SurfaceManager::SurfaceType::OnRoad)
            << surface.surfaceName;
        EXPECT_EQ(surface.isPenaltySurface, offRoad) << surface.surfaceName;
    }
    EXPECT_EQ(surfaces->physicMaterialSurface.size(), 5u);
    // This track's grass is made of mesh colliders, so the table keyed by terrain layer stays
    // empty; the terrain test covers the filled case.
    EXPECT_TRUE(surfaces->terrainSurfaceTypes.empty());
    EXPECT_NE(Light::sun(), nullptr);
    EXPECT_GT(CountUnder<MeshRenderer>(track->transform()), 0);
}

TEST_F(TrackObjectTest, TerrainTrackStandsOnATerrainWhoseLayersTheSurfaceTableNames) {
    TrackObject* track = MakeTrack("tracks/track2_pinewood_park.track.json");
    ASSERT_TRUE(track->built);
    ASSERT_TRUE(track->layout().terrain.has_value());
    Terrain* terrain = Terrain::activeTerrain();
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(terrain->gameObject()->GetComponent<TerrainCollider>(), nullptr);
    ASSERT_EQ(terrain->terrainLayers.size(), track->layout().terrain->layers.size());
    auto* surfaces = Object::FindObjectOfType<SurfaceManager>();
    ASSERT_NE(surfaces, nullptr);
    // The two tables run in parallel: entry k must carry the texture of layer k, and equal sizes
    // keep the indexing below in range.
    ASSERT_EQ(surfaces->terrainSurfaceTypes.size(), terrain->terrainLayers.size());
    for (size_t k = 0; k < terrain->terrainLayers.size(); ++k)
        EXPECT_EQ(surfaces->terrainSurfaceTypes[k].texture, terrain->terrainLayers[k].texture);

    // The terrain's surface follows the layout's heights away from the road.
    const TrackLayout::Terrain& data = *track->layout().terrain;
    // Two grid spacings in from the origin on both axes, so a spacing of 4 gives a point 8 in from
    // each edge.
    Vector3 corner = data.origin + Vector3(data.Spacing() * 2, 0, data.Spacing() * 2);
    float expected = data.HeightAt(corner.x, corner.z);
    // The sampled height is relative to the terrain object, so its own height is added before
    // comparing with the layout's value.
    EXPECT_NEAR(terrain->GetPosition().y + terrain->SampleHeight(corner), expected, 0.05f);
    RaycastHit hit;
    // Starts 50 above the expected surface and reaches 50 below it. The first hit must be the
    // terrain collider itself, which also shows that nothing else covers this point.
    ASSERT_TRUE(Physics::Raycast(Vector3(corner.x, expected + 50, corner.z), Vector3::down, hit, 100));
    EXPECT_EQ(hit.collider, terrain->gameObject()->GetComponent<TerrainCollider>());
    EXPECT_NEAR(hit.point.y, expected, 0.1f);
}

// A headless race builds the track without its look and lets go of the layout's meshes and grids: the
// colliders and the terrain it built still hold exactly what the layout gave them.
TEST_F(TrackObjectTest, ATrackBuiltWithoutItsLookDropsTheLayoutCopiesButKeepsWhatItBuilt) {
    const std::string file = "tracks/track2_pinewood_park.track.json";
    TrackDefinition::LoadResult loaded = TrackDefinition::Load(Assets::Path(file));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // A second layout from the same file serves as the reference, because the track's own copy no
    // longer holds the meshes and grids to compare with.
    const TrackLayout fresh = TrackBuilder::Build(loaded.definition);
    ASSERT_TRUE(fresh.terrain.has_value());

    GameObject* object = GameObject::Create("Track");
    object->SetActive(false);
    TrackObject* track = object->AddComponent<TrackObject>();
    track->trackFile = file;
    // Has to be set before activation like the file name, which is why this test does not use the
    // shared helper.
    track->buildVisuals = false;
    object->SetActive(true);
    ASSERT_TRUE(track->built);

    const TrackLayout& kept = track->layout();
    ASSERT_EQ(kept.chunks.size(), fresh.chunks.size());
    for (size_t c = 0; c < fresh.chunks.size(); ++c) {
        // The road mesh and the verges are dropped from the layout, while the wall boxes stay and
        // must be unchanged.
        EXPECT_TRUE(kept.chunks[c].road.vertices.empty()) << c;
        EXPECT_TRUE(kept.chunks[c].verges.empty()) << c;
        EXPECT_EQ(kept.chunks[c].walls, fresh.chunks[c].walls) << c;
        // Chunk names are padded to two digits, so chunk 7 is found at "Road/Chunk 07/Asphalt" and
        // chunk 12 at "Road/Chunk 12/Asphalt".
        Transform* asphalt =
            track->transform()->Find(std::string("Road/Chunk ") + (c < 10 ? "0" : "") + std::to_string(c) + "/Asphalt");
        ASSERT_NE(asphalt, nullptr) << c;
        auto* collider = asphalt->gameObject()->GetComponent<MeshCollider>();
        ASSERT_NE(collider, nullptr) << c;
        // Compared exactly, without tolerance: the collider must own the same numbers the layout
        // had before its copy was emptied.
        EXPECT_EQ(collider->vertices, fresh.chunks[c].road.vertices) << c;
        EXPECT_EQ(collider->triangles, fresh.chunks[c].road.triangles) << c;
    }
    EXPECT_EQ(CountUnder<MeshRenderer>(track->transform()), 0);

    ASSERT_TRUE(kept.terrain.has_value());
    // The terrain entry itself remains, but with its grids empty, so the expected heights and
    // weights below are read from the fresh layout.
    EXPECT_TRUE(kept.terrain->heights.empty());
    EXPECT_TRUE(kept.terrain->alphas.empty());
    EXPECT_EQ(kept.terrain->layers, fresh.terrain->layers);
    Terrain* terrain = Terrain::activeTerrain();
    ASSERT_NE(terrain, nullptr);
    const TrackLayout::Terrain& data = *fresh.terrain;
    const size_t layers = data.layers.size();
    // Three cells on the diagonal: the first, one a third of the way along and the last. A
    // resolution of 64 gives 0, 21 and 63.
    for (int cell : {0, data.alphaResolution / 3, data.alphaResolution - 1}) {
        Vector3 corner = data.origin + Vector3(data.Spacing() * cell, 0, data.Spacing() * cell);
        EXPECT_NEAR(terrain->GetPosition().y + terrain->SampleHeight(corner), data.HeightAt(corner.x, corner.z), 0.05f)
            << cell;
        // The weights lie in one flat array with the layer index running fastest. With a
        // resolution of 64 and 4 layers, cell 2 and layer 1 is entry (2 * 64 + 2) * 4 + 1 = 521.
        for (size_t layer = 0; layer < layers; ++layer)
            EXPECT_EQ(terrain->GetAlphamap(cell, cell, static_cast<int>(layer)),
                      data.alphas[(static_cast<size_t>(cell) * data.alphaResolution + cell) * layers + layer])
                << cell << " " << layer;
    }
}

TEST_F(TrackObjectTest, TheDrawnTerrainLiesOnTheHeightsAndCoarsensWithDistance) {
    TrackObject* track = MakeTrack("tracks/track2_pinewood_park.track.json");
    ASSERT_TRUE(track->built);
    const TrackLayout::Terrain& data = *track->layout().terrain;
    std::vector<TerrainPatch*> patches;
    track->gameObject()->VisitHierarchy(true, [&](const GameObject& object) {
        for (TerrainPatch* patch : object.GetComponents<TerrainPatch>()) patches.push_back(patch);
        return true;
    });
    ASSERT_GT(patches.size(), 1u);

    // Every level's surface sits on the layout's heights; only the skirts hang below them. The finest levels
    // together cover the whole square.
    Vector3 low(1e9f, 0, 1e9f), high(-1e9f, 0, -1e9f);
    // The extremes start inside out, so the first finest-level vertex replaces them. Only their x
    // and z are read afterwards.
    for (TerrainPatch* patch : patches) {
        EXPECT_EQ(patch->shadowCastingMode, ShadowCastingMode::Off);
        EXPECT_TRUE(patch->receiveShadows);
        ASSERT_GE(patch->levels.size(), 2u);
        Matrix4x4 toWorld = patch->transform()->localToWorldMatrix();
        for (size_t level = 0; level < patch->levels.size(); ++level) {
            const Mesh& mesh = *patch->levels[level];
            int above = 0, on = 0;
            for (const Vector3& local : mesh.vertices) {
                Vector3 p = toWorld.MultiplyPoint3x4(local);
                float ground = data.HeightAt(p.x, p.z);
                // Counts vertices more than a centimetre above the ground, where none are allowed.
                // Those below are tolerated as skirts, but more than half must lie on the ground:
                // at least 51 of 100.
                above += p.y > ground + 0.01f;
                on += std::abs(p.y - ground) <= 0.01f;
                if (level == 0) low = Vector3::Min(low, p), high = Vector3::Max(high, p);
            }
            EXPECT_EQ(above, 0) << patch->gameObject()->name << " level " << level;
            EXPECT_GT(on, static_cast<int>(mesh.vertices.size()) / 2)
                << patch->gameObject()->name << " level " << level;
            // The finest level has none before it to compare with; each later one must use
            // strictly fewer indices than its predecessor.
            if (level > 0) {
                EXPECT_LT(mesh.indexCount(), patch->levels[level - 1]->indexCount());
            }
        }
    }
    // The finest meshes must reach exactly to the edges of the terrain square: an origin of -500
    // and a size of 1000 give -500 to 500.
    EXPECT_NEAR(low.x, data.origin.x, 0.01f);
    EXPECT_NEAR(low.z, data.origin.z, 0.01f);
    EXPECT_NEAR(high.x, data.origin.x + data.size, 0.01f);
    EXPECT_NEAR(high.z, data.origin.z + data.size, 0.01f);

    // Near cameras get the finest level, far ones the coarsest.
    TerrainPatch* patch = patches.front();
    Bounds box = patch->bounds();
    Camera* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    Matrix4x4 model;
    // Two units above the top of the patch's bounds is near enough for the finest mesh; 5000
    // beyond its side is far enough for the coarsest.
    camera->transform()->SetPosition(box.center + Vector3(0, box.extents.y + 2, 0));
    EXPECT_EQ(patch->PrepareMesh(*camera, model), patch->levels.front().get());
    camera->transform()->SetPosition(box.center + Vector3(box.extents.x + 5000, 0, 0));
    EXPECT_EQ(patch->PrepareMesh(*camera, model), patch->levels.back().get());

    struct Case {
        float distance;
        int level;
    };
    // With a base of 70 the switching distances double: level 1 beyond 70, level 2 beyond 140,
    // level 3 beyond 280. Four levels end at index 3, so a distance of a million stays there
    // instead of running past the list.
    for (Case c : {Case{0, 0}, Case{69, 0}, Case{71, 1}, Case{139, 1}, Case{141, 2}, Case{281, 3}, Case{1e6f, 3}})
        EXPECT_EQ(TerrainPatch::LevelFor(c.distance, 70, 4), c.level) << c.distance;
    EXPECT_EQ(TerrainPatch::LevelFor(1e6f, 70, 1), 0) << "a patch with one level always draws it";
}

TEST_F(TrackObjectTest, BadTrackFilesBuildNothingAndSayWhy) {
    struct Case {
        const char* file;
        const char* logged;
    };
    // An empty name and a missing file are told apart by their messages. In both cases the
    // component survives, with built false and no children under it.
    for (const Case& c : {Case{"", "names no track file"}, Case{"tracks/no_such.track.json", "Track not built"}}) {
        log.Clear();
        TrackObject* track = MakeTrack(c.file);
        EXPECT_FALSE(track->built) << c.file;
        EXPECT_EQ(track->transform()->childCount(), 0u) << c.file;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << c.file;
        Object::DestroyImmediate(track->gameObject());
    }
    // Searches the scene after both cases, so a route object left outside the track's own
    // hierarchy would show up as well.
    EXPECT_EQ(GameObject::FindWithTag("Path"), nullptr);
}

// A track file that parses but whose road no race could use is refused as it loads, with the file and
// what is wrong with it, and nothing of it is built.
TEST_F(TrackObjectTest, AShippedTrackDamagedIntoAbsurdGeometryIsRefused) {
    const std::string shipped = Assets::Path(kTrack0);
    std::string text = *Assets::ReadText(shipped);
    struct Case {
        const char* what;
        const char* point;    // a control point of the shipped file
        const char* damaged;  // the same point typed wrong
        const char* problem;
    };
    // Each case changes one coordinate of the same point, sideways or upwards. The expected text
    // stops at "65", so the check does not depend on the exact span the loader works out.
    const Case cases[] = {
        {"a point 65 km to the side", "[0.0, 0.0, 100.0]", "[65000.0, 0.0, 100.0]", "the road spans 65"},
        {"a point 65 km up", "[0.0, 0.0, 100.0]", "[0.0, 65000.0, 100.0]", "the road climbs 65"},
    };
    const std::string root = Assets::Root();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so each case writes into a folder of its own and the shipped
        // file is left untouched.
        TempDir overlay;
        // The track's relative name includes this folder, and opening an output stream does not
        // create folders.
        std::filesystem::create_directories(overlay.path() + "/tracks");
        std::string damaged = text;
        const size_t at = damaged.find(c.point);
        // If the shipped point is ever edited, the test stops here instead of loading an undamaged
        // copy.
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, std::string(c.point).size(), c.damaged);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the track reads the file.
        std::ofstream(overlay.path() + "/" + kTrack0) << damaged;

        log.Clear();
        // The asset root is redirected only around the load, which happens entirely inside the
        // helper. It is put back before the first check, so a failure cannot leave later loads
        // pointing at the temporary folder.
        Assets::SetRoot(overlay.path());
        TrackObject* track = MakeTrack(kTrack0);
        Assets::SetRoot(root);
        EXPECT_FALSE(track->built);
        EXPECT_EQ(track->transform()->childCount(), 0u);
        EXPECT_TRUE(track->layout().route.empty());
        // The message names the full path, then the place in the file, then the problem, as in
        // "...track.json: /points: the road spans 65".
        const std::string line = "Track not built: " + overlay.path() + "/" + kTrack0 + ": /points: " + c.problem;
        EXPECT_TRUE(log.Contains(LogLevel::Error, line)) << line;
        Object::DestroyImmediate(track->gameObject());
    }
    EXPECT_EQ(GameObject::FindWithTag("Path"), nullptr);
}

TEST_F(TrackObjectTest, RaceStartsOnTheBuiltTrackWithTheRacersOnTheGrid) {
    GameObject* player = GameObject::Create("Player Car");
    player->tag = "Player";
    // No input component: the race core finds the player by its tag alone.
    AddRacerParts(player, "Player Car");
    for (const char* name : {"Red", "Blue", "Green"}) {
        // The opponents are assembled outside the scene and then parked among the templates, and
        // all of that has to happen before the track is made with its race manager.
        GameObject* racer = World::Get().CreateObject(name, World::kLimbo);
        AddRacerParts(racer, name);
        racer->AddComponent<OpponentControl>();
        World::Get().MoveToScene(racer, World::kTemplates);
        templates.push_back(racer);
    }
    TrackObject* track = MakeTrack(kTrack0, true);
    RaceManager* race = track->gameObject()->GetComponent<RaceManager>();
    ASSERT_NE(race, nullptr);
    // The test never sets this, so it must have been filled in while the track object woke.
    EXPECT_NE(race->timeTrialStartPoint.get(), nullptr);

    // Gives the countdown at most 720 steps and leaves as soon as the race starts; the assertion
    // after it tells a start from a timeout.
    for (int frame = 0; frame < 60 * 12 && !race->raceStarted; ++frame) Step();
    ASSERT_TRUE(race->raceStarted);
    // Reports each logged error as a failure with its own text, which a bare count would hide.
    for (const std::string& line : log.Texts(LogLevel::Error)) ADD_FAILURE() << line;
    EXPECT_NEAR(race->raceDistance, track->layout().length, track->layout().length * 0.02f);
    std::vector<Statistics*> racers = Object::FindObjectsOfType<Statistics>();
    // The player and three opponents make four.
    ASSERT_EQ(racers.size(), 4u);
    // Every racer stands on a slot of the grid.
    for (Statistics* racer : racers) {
        // Takes the distance to the closest slot, since the order in which racers fill the grid is
        // not fixed here. Height counts too, so a racer hanging a unit above its slot fails.
        float nearest = 1e9f;
        for (const TrackLayout::GridSlot& slot : track->layout().grid)
            nearest = std::min(nearest, (racer->transform()->position() - slot.pose.position).magnitude());
        EXPECT_LT(nearest, 1.0f) << racer->racerDetails.racerName;
    }
    for (GameObject* original : templates) Object::DestroyImmediate(original);
}

// Every track of the game builds without complaint and with a route the race can use.
// The barriers are drawn as one baked mesh per chunk, which shows every wall box the physics holds cars with,
// each where its box is.
TEST_F(TrackObjectTest, TheDrawnBarriersCoverEveryWallBoxOfTheShippedTrack) {
    TrackObject* track = MakeTrack(kTrack0);
    ASSERT_TRUE(track->built);
    // Reference for the triangles one box needs: a cube of 36 indices gives 12, so ten boxes must
    // be drawn with 120.
    const auto cube = Mesh::Primitive("Cube");
    size_t boxes = 0;
    const std::vector<TrackLayout::Chunk>& chunks = track->layout().chunks;
    for (size_t c = 0; c < chunks.size(); ++c) {
        const TrackLayout::Chunk& chunk = chunks[c];
        // A chunk without walls is passed over before the lookup, which insists on finding a walls
        // object.
        if (chunk.walls.empty()) continue;
        boxes += chunk.walls.size();
        Transform* walls =
            track->transform()->Find(std::string("Road/Chunk ") + (c < 10 ? "0" : "") + std::to_string(c) + "/Walls");
        ASSERT_NE(walls, nullptr) << c;
        ASSERT_EQ(walls->gameObject()->GetComponent<CompoundBoxCollider>()->boxes.size(), chunk.walls.size());
        std::vector<Vector3> drawn;
        size_t triangles = 0;
        for (Transform* run : Children(walls->gameObject())) {
            auto* shape = run->gameObject()->GetComponent<MeshFilter>();
            auto* look = run->gameObject()->GetComponent<MeshRenderer>();
            ASSERT_TRUE(shape && shape->mesh && look);
            EXPECT_EQ(look->sharedMaterial()->name, "Barrier");
            triangles += shape->mesh->indexCount() / 3;
            // Vertices are local to the drawn object, so they are moved to world space; the track
            // stands at the origin, which makes them comparable with the layout's boxes.
            for (const Vector3& v : shape->mesh->vertices) drawn.push_back(run->TransformPoint(v));
        }
        EXPECT_EQ(triangles, chunk.walls.size() * cube->indexCount() / 3);
        EXPECT_EQ(walls->childCount(), 1u) << "one drawn mesh for the chunk's boxes";
        // Every corner of every box is a corner of the drawn runs.
        for (const TrackLayout::Box& box : chunk.walls)
            for (int corner = 0; corner < 8; ++corner) {
                // The three bits of the corner number choose the sign on x, y and z. Corner 5 has
                // bits 1 and 4 set, giving (0.5, -0.5, 0.5); for a box of size (1, 2, 4) that is
                // an offset of (0.5, -1, 2) before rotation.
                Vector3 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f);
                Vector3 at = box.center + box.rotation * Vector3::Scale(box.size, local);
                // A drawn vertex within a centimetre is enough. The triangle count above cannot
                // tell where boxes stand, so this search is what catches one drawn out of place.
                bool found = std::any_of(drawn.begin(), drawn.end(),
                                         [&](const Vector3& v) { return (v - at).magnitude() < 1e-2f; });
                EXPECT_TRUE(found) << "a wall corner at " << at.x << ", " << at.y << ", " << at.z;
            }
    }
    // Guards against a pass in which the loop skipped its chunks and compared nothing.
    EXPECT_GT(boxes, 100u);
}

TEST_F(TrackObjectTest, EveryTrackBuilds) {
    for (const char* file : {"tracks/track0_harbour_loop.track.json", "tracks/track1_quarry_hills.track.json",
                             "tracks/track2_pinewood_park.track.json", "tracks/track3_speedbowl_oval.track.json",
                             "tracks/track4_twin_loop.track.json"}) {
        // Makes the error count below belong to this track alone.
        log.Clear();
        TrackObject* track = MakeTrack(file);
        ASSERT_TRUE(track->built) << file;
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << file;
        auto* circuit = GameObject::FindWithTag("Path")->GetComponent<WaypointCircuit>();
        EXPECT_TRUE(circuit->HasRoute()) << file;
        EXPECT_EQ(circuit->Waypoints().size(), track->layout().route.size()) << file;
        // Each track brings its own object tagged "Path", so the old one must be gone at once or
        // the next lookup by tag could return it.
        Object::DestroyImmediate(track->gameObject());
    }
}

}  // namespace
