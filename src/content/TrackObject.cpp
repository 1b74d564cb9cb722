#include "content/TrackObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/TerrainPatch.h"
#include "content/TrackBuilder.h"
#include "content/TrackDefinition.h"
#include "content/TrackDressing.h"
#include "content/TrackValidator.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CompoundBoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ProceduralTextures.h"
#include "platform/render/RenderEnvironment.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "race/Brakezone.h"
#include "race/Checkpoint.h"
#include "race/CheckpointContainer.h"
#include "race/RaceManager.h"
#include "race/SpawnpointContainer.h"
#include "race/WaypointCircuit.h"
#include "vehicles/Skidmark.h"
#include "vehicles/SurfaceManager.h"

PITLANE_DEFINE_TYPE(TrackObject)

void TrackObject::Reflect(TypeBuilder<TrackObject>& type) {
    type.Field("trackFile", &TrackObject::trackFile)
        .Field("buildVisuals", &TrackObject::buildVisuals)
        .Field("buildScenery", &TrackObject::buildScenery)
        // Before the route's own table is built and long before the race controller looks for it.
        .ExecutionOrder(-300);
}

using Ground = TrackDefinition::Ground;

struct TrackObject::Palette {
    std::shared_ptr<Material> asphalt, kerb, grass, dirt, sand, barrier, finish, trunk, leaves, rock, post;
    std::shared_ptr<PhysicMaterial> asphaltPhysics, kerbPhysics, grassPhysics, dirtPhysics, sandPhysics, wallPhysics;
    // Scenery shapes with a tenth of the default primitives' triangles: hundreds stand along a track, and a
    // software renderer pays for every triangle in the view and again in the shadow map.
    std::shared_ptr<Mesh> crownShape, trunkShape, rockShape, postShape;

    const std::shared_ptr<Material>& Look(Ground ground) const {
        return ground == Ground::Dirt ? dirt : ground == Ground::Sand ? sand : grass;
    }
    const std::shared_ptr<PhysicMaterial>& Physics(Ground ground) const {
        return ground == Ground::Dirt ? dirtPhysics : ground == Ground::Sand ? sandPhysics : grassPhysics;
    }
};

namespace {

constexpr int kTextureSize = 256;
// Metres of road one repeat of the asphalt and kerb textures covers.
constexpr float kAsphaltRepeat = 16;
constexpr float kKerbRepeat = 4;
constexpr float kGroundRepeat = 8;

// The names the surface table and texture layers go by; the wheels match on them.
const char* TextureName(Ground ground) {
    switch (ground) {
        case Ground::Dirt:
            return "Dirt";
        case Ground::Sand:
            return "Sand";
        case Ground::Grass:
            break;
    }
    return "Grass";
}

// Matte unless given a gloss: a highlight costs every pixel the surface covers.
std::shared_ptr<Material> Textured(const std::string& name, std::shared_ptr<Texture2D> texture, Vector2 scale,
                                   Color tint = Color::white, float gloss = 0) {
    auto material = std::make_shared<Material>("Standard");
    material->name = name;
    material->color = tint;
    material->mainTexture = std::move(texture);
    material->mainTextureScale = scale;
    material->SetFloat("_Glossiness", gloss);
    // The track's textured surfaces are wide and gently curved: lighting their corners looks the same.
    material->EnableKeyword(kVertexLightingKeyword);
    return material;
}

std::shared_ptr<Material> Plain(const std::string& name, Color colour, float gloss = 0.1f) {
    auto material = std::make_shared<Material>("Standard");
    material->name = name;
    material->color = colour;
    material->SetFloat("_Glossiness", gloss);
    return material;
}

GameObject* Child(Transform* parent, const std::string& name, const Vector3& position = Vector3::zero,
                  const Quaternion& rotation = Quaternion::identity) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetParent(parent, false);
    object->transform()->SetLocalPosition(position);
    object->transform()->SetLocalRotation(rotation);
    return object;
}

std::shared_ptr<Mesh> ToMesh(const std::string& name, const TrackLayout::MeshData& data) {
    auto mesh = std::make_shared<Mesh>(name);
    mesh->SetVertices(data.vertices);
    mesh->SetNormals(data.normals);
    mesh->SetUVs(data.uvs);
    if (!data.colors.empty()) mesh->SetColors(data.colors);
    mesh->SetTriangles(data.triangles, 0);
    mesh->RecalculateBounds();
    return mesh;
}

void AddLook(GameObject* object, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material) {
    object->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
}

// A surface piece: drawn (when visuals are on) and solid, with the physics material the wheels grip on.
void AddSurface(Transform* parent, const std::string& name, const TrackLayout::MeshData& data,
                const std::shared_ptr<Material>& look, const std::shared_ptr<PhysicMaterial>& physics, bool visuals,
                int layer) {
    if (data.triangles.empty()) return;
    GameObject* object = Child(parent, name);
    object->layer = layer;
    if (visuals) AddLook(object, ToMesh(name, data), look);
    auto* collider = object->AddComponent<MeshCollider>();
    collider->SetMesh(data.vertices, data.triangles);
    collider->SetSharedMaterial(physics);
}

// The asphalt texture's lines sit at fixed places across it, so each row runs exactly once across.
TrackLayout::MeshData AcrossOnce(TrackLayout::MeshData data) {
    for (Vector2& uv : data.uvs) uv.x = uv.x > 0 ? 1.0f : 0.0f;
    return data;
}

BoxCollider* AddTrigger(GameObject* object, const Vector3& size, int layer) {
    object->layer = layer;
    auto* box = object->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize(size);
    return box;
}

int LayerOr(const char* name, int fallback) {
    int layer = ProjectSettings::NameToLayer(name);
    return layer >= 0 ? layer : fallback;
}

// The open ground lies under the road, kerbs, walls and cars: drawn after them, its hidden pixels cost next to
// nothing, while drawn first they would all be shaded and then covered.
constexpr int kGroundQueue = RenderQueue::Geometry + 100;

// Cells along a side of one drawn terrain patch.
constexpr int kTerrainPatchCells = 32;

// The grid lines of a patch from `first` over `count` cells, every `step` cells, the far edge always included.
std::vector<int> GridLines(int first, int count, int step) {
    std::vector<int> lines;
    for (int k = 0;; k += step) {
        lines.push_back(first + std::min(k, count));
        if (k >= count) break;
    }
    return lines;
}

// One level of a terrain patch: every `step`-th sample of the grid (heights above `lowest`), with smooth
// normals from the full grid so all levels shade alike, and a skirt down from each edge.
std::shared_ptr<Mesh> TerrainPatchMesh(const TrackLayout::Terrain& data, float lowest, int column, int row, int columns,
                                       int rows, int step) {
    const int n = data.resolution;
    const float spacing = data.Spacing();
    auto height = [&](int x, int z) {
        return data.HeightAtSample(std::clamp(x, 0, n - 1), std::clamp(z, 0, n - 1)) - lowest;
    };
    auto normal = [&](int x, int z) {
        return Vector3(height(x - 1, z) - height(x + 1, z), 2 * spacing, height(x, z - 1) - height(x, z + 1))
            .normalized();
    };
    auto dominant = [&](float x, float z) {
        std::vector<float> weights = data.WeightsAt(data.origin.x + x * spacing, data.origin.z + z * spacing);
        return weights.empty()
                   ? size_t{0}
                   : static_cast<size_t>(std::max_element(weights.begin(), weights.end()) - weights.begin());
    };
    std::vector<int> xs = GridLines(column, columns, step), zs = GridLines(row, rows, step);
    const int width = static_cast<int>(xs.size());
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uvs;
    auto add = [&](int x, int z, float drop) {
        vertices.emplace_back(x * spacing, height(x, z) - drop, z * spacing);
        normals.push_back(normal(x, z));
        uvs.emplace_back(x * spacing, z * spacing);
        return static_cast<int>(vertices.size()) - 1;
    };
    for (int z : zs)
        for (int x : xs) add(x, z, 0);
    std::vector<std::vector<int>> byLayer(std::max<size_t>(1, data.layers.size()));
    auto layerOf = [&](float x, float z) -> std::vector<int>& {
        return byLayer[std::min(dominant(x, z), byLayer.size() - 1)];
    };
    for (size_t j = 0; j + 1 < zs.size(); ++j)
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            int a = static_cast<int>(j) * width + static_cast<int>(i), b = a + 1, c = a + width, d = c + 1;
            std::vector<int>& list = layerOf((xs[i] + xs[i + 1]) * 0.5f, (zs[j] + zs[j + 1]) * 0.5f);
            list.insert(list.end(), {a, c, b, b, c, d});
        }
    // Deep enough to cover the gap to a coarser neighbour on these smooth hills; seen from either side.
    const float drop = 0.5f + 0.25f * spacing * static_cast<float>(step);
    auto skirt = [&](const std::vector<std::pair<int, int>>& edge) {
        for (size_t k = 0; k + 1 < edge.size(); ++k) {
            auto [x0, z0] = edge[k];
            auto [x1, z1] = edge[k + 1];
            int top0 = add(x0, z0, 0), top1 = add(x1, z1, 0);
            int low0 = add(x0, z0, drop), low1 = add(x1, z1, drop);
            std::vector<int>& list = layerOf((x0 + x1) * 0.5f, (z0 + z1) * 0.5f);
            list.insert(list.end(), {top0, low0, top1, top1, low0, low1, top0, top1, low0, top1, low1, low0});
        }
    };
    std::vector<std::pair<int, int>> south, north, west, east;
    for (int x : xs) south.emplace_back(x, zs.front()), north.emplace_back(x, zs.back());
    for (int z : zs) west.emplace_back(xs.front(), z), east.emplace_back(xs.back(), z);
    for (const auto* edge : {&south, &north, &west, &east}) skirt(*edge);

    auto mesh = std::make_shared<Mesh>("Terrain");
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(std::move(uvs));
    mesh->SetSubMeshCount(static_cast<int>(byLayer.size()));
    for (size_t k = 0; k < byLayer.size(); ++k) mesh->SetTriangles(std::move(byLayer[k]), static_cast<int>(k));
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace

void TrackObject::Awake() { Build(); }

bool TrackObject::Build() {
    if (built) return true;
    if (trackFile.empty()) {
        Log::Error("TrackObject on \"" + gameObject()->name + "\" names no track file: nothing is built.");
        return false;
    }
    if (!Assets::IsSafeName(trackFile)) {
        Log::Error("TrackObject on \"" + gameObject()->name + "\": track file '" + trackFile +
                   "' is not a name inside the assets folder: nothing is built.");
        return false;
    }
    TrackDefinition::LoadResult loaded = TrackDefinition::Load(Assets::Path(trackFile));
    if (!loaded.ok) {
        Log::Error("Track not built: " + loaded.error);
        return false;
    }
    layout_ = TrackBuilder::Build(loaded.definition);
    // A slip in the file (a point typed kilometres out, a bend folding the road) parses fine but makes a
    // road no race can be run on: refuse it here rather than let the race find out.
    const TrackValidator::Report report = TrackValidator::Validate(layout_);
    if (!report.ok()) {
        const std::string path = Assets::Path(trackFile), prefix = layout_.name + ": ";
        // Every check is on the road built through the control points.
        for (const std::string& problem : report.problems) {
            const bool named = problem.compare(0, prefix.size(), prefix) == 0;
            Log::Error("Track not built: " + path + ": /points: " + (named ? problem.substr(prefix.size()) : problem));
        }
        layout_ = TrackLayout();
        return false;
    }
    built = true;

    Palette palette;
    uint32_t seed = loaded.definition.seed;
    if (buildVisuals) {
        palette.asphalt = Textured("Asphalt", ProceduralTextures::Asphalt(kTextureSize, seed),
                                   Vector2(1, 1 / kAsphaltRepeat), Color::white, 0.25f);
        palette.kerb = Textured("Kerb", ProceduralTextures::Kerb(kTextureSize), Vector2(1, 1 / kKerbRepeat));
        palette.grass = Textured("Grass", ProceduralTextures::Grass(kTextureSize, seed + 1),
                                 Vector2(1 / kGroundRepeat, 1 / kGroundRepeat));
        palette.dirt = Textured("Dirt", ProceduralTextures::Dirt(kTextureSize, seed + 2),
                                Vector2(1 / kGroundRepeat, 1 / kGroundRepeat));
        palette.sand = Textured("Sand", ProceduralTextures::Sand(kTextureSize, seed + 3),
                                Vector2(1 / kGroundRepeat, 1 / kGroundRepeat));
        palette.barrier = Textured("Barrier", ProceduralTextures::BarrierStripes(kTextureSize), Vector2(4, 1));
        palette.finish = Textured("Finish", ProceduralTextures::Checker(kTextureSize, Color::white, Color::black, 8),
                                  Vector2(4, 0.5f));
        palette.trunk = Plain("Trunk", Color(0.36f, 0.24f, 0.14f), 0);
        palette.leaves = Plain("Leaves", Color(0.16f, 0.42f, 0.14f), 0);
        palette.rock = Plain("Rock", Color(0.47f, 0.45f, 0.42f), 0.05f);
        palette.post = Plain("Post", Color(0.92f, 0.92f, 0.9f), 0.4f);
        palette.crownShape = Mesh::CreateSphere(10, 7);
        palette.trunkShape = Mesh::CreateCylinder(7);
        palette.rockShape = Mesh::CreateSphere(9, 6);
        palette.postShape = Mesh::CreateCylinder(6);
    }
    // Grip relative to asphalt: the tyres scale their forces by the ground's friction.
    palette.asphaltPhysics = PhysicMaterial::Create("Asphalt", 1.0f, 1.0f);
    palette.kerbPhysics = PhysicMaterial::Create("Kerb", 0.9f, 0.9f);
    palette.grassPhysics = PhysicMaterial::Create("Grass", 0.6f, 0.6f);
    palette.dirtPhysics = PhysicMaterial::Create("Dirt", 0.7f, 0.7f);
    palette.sandPhysics = PhysicMaterial::Create("Sand", 0.5f, 0.5f);
    // No bounce: a car that hits a wall stops or glances off it.
    palette.wallPhysics = PhysicMaterial::Create("Wall", 0.2f, 0.2f, 0.0f);

    Transform* root = transform();
    BuildEnvironment(root);
    BuildRoad(root, palette);
    BuildRoute(root);
    BuildGrid(root);
    BuildGates(root, palette);
    BuildVolumes(root);
    BuildGround(root, palette);
    if (buildScenery && buildVisuals) BuildScenery(root, palette);
    BuildSurfaces(root, palette);
    TrackDressing::Dress(root, layout_, buildVisuals);
    if (!buildVisuals) DropBuiltGrids();
    return true;
}

void TrackObject::DropBuiltGrids() {
    // Without a look nothing reads these again: the colliders and the terrain hold their own copies.
    for (TrackLayout::Chunk& chunk : layout_.chunks) {
        chunk.road = {};
        chunk.kerbs = {};
        chunk.verges = {};
    }
    if (layout_.terrain) {
        layout_.terrain->heights = {};
        layout_.terrain->alphas = {};
    }
}

void TrackObject::BuildEnvironment(Transform* root) {
    GameObject* environment = Child(root, "Environment");
    // The sun climbs from the east at 6 h to its highest at noon; never below 15 degrees so the track is lit.
    float hours = Mathf::Clamp(layout_.timeOfDay, 0.0f, 24.0f);
    float elevation = std::max(15.0f, 70.0f * std::sin(Mathf::Clamp01((hours - 6) / 12) * Mathf::PI));
    float heading = -90 + (hours - 6) * 15;
    GameObject* sun = Child(environment->transform(), "Sun", Vector3::zero, Quaternion::Euler(elevation, heading, 0));
    auto* light = sun->AddComponent<Light>();
    light->type = LightType::Directional;
    light->shadows = LightShadows::Soft;
    auto* atmosphere = environment->AddComponent<RenderEnvironment>();
    atmosphere->sun = light;
    if (layout_.sky == "overcast") {
        light->intensity = 0.7f;
        light->color = Color(0.85f, 0.87f, 0.9f);
        atmosphere->ambientLight = Color(0.5f, 0.52f, 0.55f);
        atmosphere->fog = true;
        atmosphere->fogColor = Color(0.62f, 0.64f, 0.67f);
        atmosphere->fogDensity = 0.002f;
    } else if (layout_.sky == "hazy") {
        light->color = Color(1.0f, 0.93f, 0.8f);
        atmosphere->fog = true;
        atmosphere->fogColor = Color(0.78f, 0.76f, 0.7f);
        atmosphere->fogDensity = 0.0015f;
    } else if (layout_.sky == "cloudy") {
        light->intensity = 0.85f;
        atmosphere->ambientLight = Color(0.47f, 0.5f, 0.55f);
    } else {
        light->color = Color(1.0f, 0.97f, 0.9f);
        light->intensity = 1.1f;
    }
}

void TrackObject::BuildRoad(Transform* root, const Palette& palette) {
    GameObject* road = Child(root, "Road");
    int trackLayer = LayerOr(kTrackLayer, 0);
    for (size_t c = 0; c < layout_.chunks.size(); ++c) {
        const TrackLayout::Chunk& chunk = layout_.chunks[c];
        std::string index = (c < 10 ? "0" : "") + std::to_string(c);
        GameObject* piece = Child(road->transform(), "Chunk " + index);
        AddSurface(piece->transform(), "Asphalt", AcrossOnce(chunk.road), palette.asphalt, palette.asphaltPhysics,
                   buildVisuals, trackLayer);
        AddSurface(piece->transform(), "Kerbs", chunk.kerbs, palette.kerb, palette.kerbPhysics, buildVisuals,
                   trackLayer);
        for (const TrackLayout::VergeStrip& verge : chunk.verges)
            AddSurface(piece->transform(), std::string("Verge ") + TextureName(verge.kind), verge.mesh,
                       palette.Look(verge.kind), palette.Physics(verge.kind), buildVisuals, trackLayer);
        if (chunk.walls.empty()) continue;
        // One collider for all of a chunk's barriers: a physics object per box made every ray and step slow.
        GameObject* walls = Child(piece->transform(), "Walls");
        // On the track's layer like the road: a respawned car, which passes through other racers, must
        // still be held by the barriers.
        walls->layer = trackLayer;
        auto* collider = walls->AddComponent<CompoundBoxCollider>();
        collider->SetSharedMaterial(palette.wallPhysics);
        for (const TrackLayout::Box& box : chunk.walls) collider->AddBox(box.center, box.rotation, box.size);
        if (!buildVisuals) continue;
        // Hundreds of barrier boxes stand along a lap: baked into one mesh per chunk they are culled, sorted
        // and drawn as a few dozen things.
        std::vector<Matrix4x4> placements;
        for (const TrackLayout::Box& box : chunk.walls)
            placements.push_back(Matrix4x4::TRS(box.center, box.rotation, box.size));
        AddLook(Child(walls->transform(), "Barriers"),
                Mesh::Baked(*Mesh::Primitive("Cube"), placements, "Barriers " + index), palette.barrier);
    }
}

void TrackObject::BuildRoute(Transform* root) {
    GameObject* path = GameObject::Create("Path");
    path->tag = "Path";
    // The route's table is made when it wakes, so its nodes go in first.
    path->SetActive(false);
    path->transform()->SetParent(root, false);
    auto* circuit = path->AddComponent<WaypointCircuit>();
    circuit->showPath = false;
    for (size_t k = 0; k < layout_.route.size(); ++k) {
        const TrackLayout::RouteNode& node = layout_.route[k];
        std::string number = std::to_string(k);
        number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
        GameObject* waypoint =
            Child(path->transform(), "Waypoint " + number, node.position, Quaternion::LookRotation(node.forward));
        circuit->waypointList.items.push_back(waypoint->transform());
    }
    circuit->waypointList.circuit = circuit;
    path->SetActive(true);
}

void TrackObject::BuildGrid(Transform* root) {
    GameObject* grid = Child(root, "spawnPoint");
    grid->tag = "spawnPoint";
    auto* container = grid->AddComponent<SpawnpointContainer>();
    for (size_t k = 0; k < layout_.grid.size(); ++k) {
        const TrackLayout::GridSlot& slot = layout_.grid[k];
        GameObject* object = Child(grid->transform(), "Slot " + std::to_string(k + 1),
                                   slot.pose.position + Vector3(0, 0.3f, 0), slot.pose.rotation);
        container->spawnpoints.push_back(object->transform());
    }
}

void TrackObject::BuildGates(Transform* root, const Palette& palette) {
    int triggerLayer = LayerOr(kTriggerLayer, 0);
    const TrackLayout::Box& line = layout_.finishLine;
    GameObject* finish = Child(root, "FinishLine", line.center, line.rotation);
    finish->tag = "FinishLine";
    AddTrigger(finish, line.size, triggerLayer);
    if (buildVisuals) {
        // A painted strip on the road, apart from the trigger so the trigger keeps no children.
        GameObject* stripe =
            Child(root, "Finish Stripe", line.center - line.rotation * Vector3(0, line.size.y * 0.5f - 0.03f, 0),
                  line.rotation);
        stripe->transform()->SetLocalScale(Vector3(line.size.x, 0.02f, 2));
        AddLook(stripe, Mesh::Primitive("Cube"), palette.finish);
    }

    GameObject* checkpoints = Child(root, "CheckPoint");
    checkpoints->tag = "CheckPoint";
    checkpoints->AddComponent<CheckpointContainer>();
    int times = 0, traps = 0;
    for (const TrackLayout::Checkpoint& gate : layout_.checkpoints) {
        bool trap = gate.kind == TrackLayout::CheckpointKind::Speedtrap;
        std::string name =
            trap ? "Speed Trap " + std::to_string(++traps) : "Time Checkpoint " + std::to_string(++times);
        GameObject* object = Child(checkpoints->transform(), name, gate.box.center, gate.box.rotation);
        AddTrigger(object, gate.box.size, triggerLayer);
        auto* checkpoint = object->AddComponent<Checkpoint>();
        checkpoint->checkpointType = trap ? CheckpointType::Speedtrap : CheckpointType::TimeCheckpoint;
        checkpoint->timeToAdd = gate.timeToAdd;
    }

    const TrackLayout::Pose& start = layout_.timeTrialStart;
    GameObject* timeTrial = Child(root, "TimeTrialStartPoint", start.position + Vector3(0, 0.3f, 0), start.rotation);
    LinkRaceManager(timeTrial->transform());
}

void TrackObject::BuildVolumes(Transform* root) {
    int triggerLayer = LayerOr(kTriggerLayer, 0);
    GameObject* zones = Child(root, "Brake Zones");
    for (size_t z = 0; z < layout_.brakeZones.size(); ++z) {
        const TrackLayout::BrakeZone& zone = layout_.brakeZones[z];
        GameObject* group = Child(zones->transform(), "Brakezone " + std::to_string(z + 1));
        for (size_t b = 0; b < zone.boxes.size(); ++b) {
            const TrackLayout::Box& box = zone.boxes[b];
            GameObject* piece = Child(group->transform(), "Piece " + std::to_string(b + 1), box.center, box.rotation);
            AddTrigger(piece, box.size, triggerLayer);
            // The AI compares this with its speed read-out, which is in km/h.
            piece->AddComponent<Brakezone>()->targetSpeed = std::round(zone.targetSpeed * 3.6f);
        }
    }
    GameObject* nitro = Child(root, "Nitro Triggers");
    for (size_t n = 0; n < layout_.nitroTriggers.size(); ++n) {
        const TrackLayout::Box& box = layout_.nitroTriggers[n].box;
        GameObject* trigger = Child(nitro->transform(), "Nitro " + std::to_string(n + 1), box.center, box.rotation);
        trigger->tag = "NitroTrigger";
        AddTrigger(trigger, box.size, triggerLayer);
    }
}

void TrackObject::BuildGround(Transform* root, const Palette& palette) {
    int trackLayer = LayerOr(kTrackLayer, 0);
    if (!layout_.terrain) {
        // Flat ground out to the horizon beyond the walls.
        Vector3 low(1e9f, 0, 1e9f), high(-1e9f, 0, -1e9f);
        for (const TrackLayout::CentreSample& sample : layout_.centreLine) {
            low = Vector3::Min(low, sample.position);
            high = Vector3::Max(high, sample.position);
        }
        float side = std::max(high.x - low.x, high.z - low.z) + 600;
        Vector3 middle((low.x + high.x) * 0.5f, layout_.groundHeight, (low.z + high.z) * 0.5f);
        GameObject* ground = Child(root, "Ground", middle - Vector3(0, 0.5f, 0));
        ground->layer = trackLayer;
        ground->transform()->SetLocalScale(Vector3(side, 1, side));
        ground->AddComponent<BoxCollider>()->SetSharedMaterial(palette.grassPhysics);
        if (buildVisuals) {
            auto look = std::make_shared<Material>(*palette.Look(Ground::Grass));
            look->SetRenderQueue(kGroundQueue);
            look->mainTextureScale = Vector2(side / kGroundRepeat, side / kGroundRepeat);
            AddLook(ground, Mesh::Primitive("Cube"), look);
            // Everything stands on it, so its shadow could only fall under it, yet it would fill the whole
            // shadow map every frame.
            ground->GetComponent<MeshRenderer>()->shadowCastingMode = ShadowCastingMode::Off;
        }
        return;
    }

    const TrackLayout::Terrain& data = *layout_.terrain;
    float lowest = *std::min_element(data.heights.begin(), data.heights.end());
    float highest = *std::max_element(data.heights.begin(), data.heights.end());
    float span = std::max(1.0f, highest - lowest);
    GameObject* object = Child(root, "Terrain", Vector3(data.origin.x, lowest, data.origin.z));
    object->layer = trackLayer;
    object->SetActive(false);  // filled before it joins the physics
    auto* terrain = object->AddComponent<Terrain>();
    terrain->size = Vector3(data.size, span, data.size);
    std::vector<float> heights(data.heights.size());
    for (size_t k = 0; k < heights.size(); ++k) heights[k] = (data.heights[k] - lowest) / span;
    terrain->SetHeights(data.resolution, heights);
    for (const TrackDefinition::TerrainLayer& layer : data.layers)
        terrain->terrainLayers.push_back({TrackDefinition::GroundName(layer.kind), TextureName(layer.kind)});
    terrain->ResizeAlphamaps(data.alphaResolution, data.alphaResolution);
    terrain->SetAlphamaps(0, 0, data.alphaResolution, data.alphaResolution, data.alphas);
    object->AddComponent<TerrainCollider>()->SetSharedMaterial(palette.grassPhysics);
    object->SetActive(true);
    if (!buildVisuals) return;

    // The engine draws no terrain itself: patches of the same grid, one submesh per dominant layer, each with
    // coarser copies for the distance. Under the track's sun (never below 15 degrees) hills this gentle cannot
    // shade each other, so the patches cast no shadows; they receive the cars' and the trees'.
    std::vector<std::shared_ptr<Material>> materials;
    for (const TrackDefinition::TerrainLayer& layer : data.layers) {
        auto material = std::make_shared<Material>(*palette.Look(layer.kind));
        material->SetRenderQueue(kGroundQueue);
        material->mainTextureScale = Vector2(1 / layer.tileSize, 1 / layer.tileSize);
        materials.push_back(material);
    }
    if (materials.empty()) materials.push_back(palette.grass);
    GameObject* look = Child(object->transform(), "Terrain Surface");
    const int cells = data.resolution - 1;
    int patches = 0;
    for (int row = 0; row < cells; row += kTerrainPatchCells)
        for (int column = 0; column < cells; column += kTerrainPatchCells) {
            GameObject* piece = Child(look->transform(), "Patch " + std::to_string(++patches));
            auto* patch = piece->AddComponent<TerrainPatch>();
            patch->sharedMaterials = materials;
            patch->shadowCastingMode = ShadowCastingMode::Off;
            int columns = std::min(kTerrainPatchCells, cells - column),
                rows = std::min(kTerrainPatchCells, cells - row);
            for (int step = 1; step <= kTerrainPatchCells / 4 && step <= std::max(columns, rows); step *= 2)
                patch->levels.push_back(TerrainPatchMesh(data, lowest, column, row, columns, rows, step));
        }
}

void TrackObject::BuildScenery(Transform* root, const Palette& palette) {
    GameObject* scenery = Child(root, "Scenery");
    int k = 0;
    for (const TrackLayout::ScenerySpot& spot : layout_.scenery) {
        GameObject* item = Child(scenery->transform(), "Scenery " + std::to_string(++k), spot.position,
                                 Quaternion::Euler(0, spot.yaw, 0));
        item->transform()->SetLocalScale(Vector3::one * spot.scale);
        switch (spot.kind) {
            case TrackLayout::SceneryKind::Tree: {
                GameObject* trunk = Child(item->transform(), "Trunk", Vector3(0, 1.5f, 0));
                trunk->transform()->SetLocalScale(Vector3(0.5f, 1.5f, 0.5f));
                AddLook(trunk, palette.trunkShape, palette.trunk);
                GameObject* crown = Child(item->transform(), "Crown", Vector3(0, 4.5f, 0));
                crown->transform()->SetLocalScale(Vector3(3.5f, 4.5f, 3.5f));
                AddLook(crown, palette.crownShape, palette.leaves);
                break;
            }
            case TrackLayout::SceneryKind::Rock: {
                GameObject* rock = Child(item->transform(), "Rock", Vector3(0, 0.4f, 0));
                rock->transform()->SetLocalScale(Vector3(2.2f, 1.3f, 1.7f));
                AddLook(rock, palette.rockShape, palette.rock);
                break;
            }
            case TrackLayout::SceneryKind::Post: {
                GameObject* post = Child(item->transform(), "Post", Vector3(0, 1, 0));
                post->transform()->SetLocalScale(Vector3(0.15f, 1, 0.15f));
                AddLook(post, palette.postShape, palette.post);
                break;
            }
        }
    }
}

void TrackObject::BuildSurfaces(Transform* root, const Palette& palette) {
    GameObject* object = Child(root, "SurfaceManager");
    auto* surfaces = object->AddComponent<SurfaceManager>();
    using Type = SurfaceManager::SurfaceType;
    struct Entry {
        const std::shared_ptr<PhysicMaterial>* material;
        Type type;
        bool skidmark, penalty;
    };
    for (const Entry& entry : {Entry{&palette.asphaltPhysics, Type::OnRoad, true, false},
                               Entry{&palette.kerbPhysics, Type::OnRoad, true, false},
                               Entry{&palette.grassPhysics, Type::OffRoad, false, true},
                               Entry{&palette.dirtPhysics, Type::OffRoad, true, true},
                               Entry{&palette.sandPhysics, Type::OffRoad, false, true}}) {
        SurfaceManager::PhysicMaterialSurface surface;
        surface.surfaceName = (*entry.material)->name;
        surface.surfaceType = entry.type;
        surface.physicMaterial = *entry.material;
        surface.allowSkidmark = entry.skidmark;
        surface.isPenaltySurface = entry.penalty;
        surface.skidSound = AudioClip::Find(entry.type == Type::OnRoad ? "synth/TyreSkid" : "synth/GravelRumble");
        surfaces->physicMaterialSurface.push_back(surface);
    }
    if (layout_.terrain)
        for (const TrackDefinition::TerrainLayer& layer : layout_.terrain->layers) {
            SurfaceManager::TerrainSurface surface;
            surface.surfaceName = TextureName(layer.kind);
            surface.surfaceType = Type::OffRoad;
            surface.texture = TextureName(layer.kind);
            surface.allowSkidmark = layer.kind == Ground::Dirt;
            surface.isPenaltySurface = true;
            surface.skidSound = AudioClip::Find("synth/GravelRumble");
            surfaces->terrainSurfaceTypes.push_back(surface);
        }

    GameObject* marks = Child(root, "Skidmarks");
    auto* skidmark = marks->AddComponent<Skidmark>();
    if (buildVisuals) {
        auto material = std::make_shared<Material>("Standard");
        material->name = "Skidmarks";
        material->color = Color(0.05f, 0.05f, 0.05f, 0.7f);
        material->SetFloat("_Mode", 2);
        skidmark->skidmarksMaterial = material;
    }
}

void TrackObject::LinkRaceManager(Transform* timeTrialStart) {
    // The race controller of this track sits on the track's object or above it.
    for (Transform* at = transform(); at; at = at->parent())
        if (auto* race = at->gameObject()->GetComponent<RaceManager>()) {
            if (!race->timeTrialStartPoint) race->timeTrialStartPoint = timeTrialStart;
            // A checkpoint race must leave time to reach the first gate; a longer authored budget stays.
            race->initialCheckpointTime = std::max(race->initialCheckpointTime, layout_.firstCheckpointTime);
            return;
        }
}
