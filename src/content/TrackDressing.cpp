/*
 * Adds a race's extra objects under a root transform, from a finished layout that it only reads.
 * Dress is the entry point: it places the cinematic spots in any case and stops there unless
 * visuals are wanted. The builders share no state; they take positions from the finish line box or
 * the centre line samples and set them as local to the root, so the root's space is the layout's
 * space. The terrain must already be in the layout, since spot heights depend on it.
 */
#include "content/TrackDressing.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ProceduralTextures.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "presentation/effects/Reflection.h"

namespace {

GameObject* Child(Transform* parent, const std::string& name, const Vector3& position = Vector3::zero,
                  const Quaternion& rotation = Quaternion::identity) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetParent(parent, false);
    object->transform()->SetLocalPosition(position);
    object->transform()->SetLocalRotation(rotation);
    return object;
}

std::shared_ptr<Material> Paint(const std::string& name, Color colour, const char* shader = "Standard") {
    auto material = std::make_shared<Material>(shader);
    material->name = name;
    material->color = colour;
    return material;
}

GameObject* Block(Transform* parent, const std::string& name, const Vector3& position, const Vector3& size,
                  const std::shared_ptr<Material>& material, int layer = 0) {
    GameObject* block = Child(parent, name, position);
    block->layer = layer;
    block->transform()->SetLocalScale(size);
    block->AddComponent<MeshFilter>()->mesh = Mesh::Primitive("Cube");
    block->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    return block;
}

// HeightAt clamps to the terrain's edge, so Contains comes first: a point beyond the square gets
// the flat ground height, not the height of the nearest edge.
float GroundBelow(const TrackLayout& layout, const Vector3& point) {
    if (layout.terrain && layout.terrain->Contains(point.x, point.z)) return layout.terrain->HeightAt(point.x, point.z);
    return layout.groundHeight;
}

void BuildGantry(Transform* root, const TrackLayout& layout) {
    const TrackLayout::Box& line = layout.finishLine;
    // The box is centred, so half its height down its own up axis gives the point the posts stand
    // on, also where the line is banked.
    Vector3 foot = line.center - line.rotation * Vector3(0, line.size.y * 0.5f, 0);
    GameObject* gantry = Child(root, "Start Finish Gantry", foot, line.rotation);
    Transform* frame = gantry->transform();
    float halfSpan = line.size.x * 0.5f + TrackLayout::kKerbWidth + 1.2f;
    auto steel = Paint("Gantry Steel", Color(0.78f, 0.8f, 0.82f));
    auto banner = Paint("Gantry Banner", Color::white);
    banner->mainTexture = ProceduralTextures::Checker(128, Color::white, Color(0.05f, 0.05f, 0.05f), 8);
    banner->mainTextureScale = Vector2(8, 1);
    auto red = Paint("Gantry Red", Color(0.8f, 0.08f, 0.06f));

    for (float side : {-1.0f, 1.0f}) {
        Block(frame, side < 0 ? "Left Post" : "Right Post",
              Vector3(side * halfSpan, TrackDressing::kGantryHeight * 0.5f, 0),
              Vector3(0.5f, TrackDressing::kGantryHeight, 0.5f), steel);
    }
    Block(frame, "Beam", Vector3(0, TrackDressing::kGantryHeight, 0), Vector3(halfSpan * 2 + 0.5f, 0.5f, 0.6f), red);
    // The beam fills 6.25 to 6.75 m and the banner 5.15 to 6.25 m, so it hangs right under the
    // beam. The posts' inner faces are 2 * halfSpan - 0.5 apart, which leaves the banner 0.05 m
    // free at each end.
    Block(frame, "Banner", Vector3(0, TrackDressing::kGantryHeight - 0.8f, 0),
          Vector3(halfSpan * 2 - 0.6f, 1.1f, 0.12f), banner);
}

void BuildSpots(Transform* root, const TrackLayout& layout) {
    GameObject* spots = Child(root, "CinematicSpots");
    int number = 0;
    for (const Vector3& spot : TrackDressing::CinematicSpots(layout))
        Child(spots->transform(), "Spot " + std::to_string(++number), spot);
}

void BuildMinimapOutline(Transform* root, const TrackLayout& layout, int layer) {
    if (layout.centreLine.size() < 2) return;
    auto mesh = std::make_shared<Mesh>("Minimap Outline");
    std::vector<Vector3> vertices, normals;
    std::vector<int> triangles;
    for (const TrackLayout::CentreSample& sample : layout.centreLine) {
        float half = sample.width * 0.5f + TrackDressing::kOutlineMargin;
        // Flattened before it is scaled, so a banked road keeps its full width seen from above. A
        // 12 m road gives 6 + 3 = 9 m to each side.
        Vector3 across = Vector3(sample.right.x, 0, sample.right.z).normalized() * half;
        vertices.push_back(sample.position - across);
        vertices.push_back(sample.position + across);
        normals.push_back(Vector3::up);
        normals.push_back(Vector3::up);
    }
    // The centre line closes on itself: the last pair joins the first.
    int pairs = static_cast<int>(layout.centreLine.size());
    for (int i = 0; i < pairs; ++i) {
        // Pair i has its left vertex at 2i and its right at 2i + 1. With four pairs, i = 3 gives a
        // = 6 and b = 0, so the last quad is 6, 0, 7 and 7, 0, 1.
        int a = i * 2, b = ((i + 1) % pairs) * 2;
        // Wound like the road, whose right always lies to the right of its way: facing up whichever way the
        // track runs, so the camera above sees every triangle once.
        for (int t : {a, b, a + 1, a + 1, b, b + 1}) triangles.push_back(t);
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetTriangles(std::move(triangles), 0);
    mesh->RecalculateBounds();

    GameObject* outline = Child(root, "Minimap Outline");
    outline->layer = layer;
    outline->AddComponent<MeshFilter>()->mesh = mesh;
    outline->AddComponent<MeshRenderer>()->SetSharedMaterial(
        Paint("Minimap Road", Color(0.86f, 0.87f, 0.84f), "Unlit/Color"));

    const TrackLayout::Box& line = layout.finishLine;
    GameObject* start = Child(root, "Minimap Start Line", line.center + Vector3(0, 1, 0), line.rotation);
    start->layer = layer;
    start->transform()->SetLocalScale(Vector3(line.size.x + TrackDressing::kOutlineMargin * 2 + 2, 0.2f, 5));
    start->AddComponent<MeshFilter>()->mesh = Mesh::Primitive("Cube");
    start->AddComponent<MeshRenderer>()->SetSharedMaterial(
        Paint("Minimap Start", Color(0.1f, 0.1f, 0.1f), "Unlit/Color"));
}

// A rain puddle across the road a little past the line, polished enough to mirror the cars driving over it.
void BuildWetPatch(Transform* root, const TrackLayout& layout) {
    const TrackLayout::CentreSample* at = nullptr;
    for (const TrackLayout::CentreSample& sample : layout.centreLine)
        if (sample.distance >= TrackDressing::kWetPatchDistance) {
            at = &sample;
            break;
        }
    if (!at) return;
    // Forward cross right is the road's own up, bank and slope included. The 0.025 m lift along it
    // keeps the patch out of the asphalt's plane, where the two would flicker.
    Vector3 up = Vector3::Cross(at->forward, at->right).normalized();
    // Centred on the sample, so it reaches 11 m before and after it. The scale covers 85 % of the
    // width: 10.2 m of a 12 m road.
    GameObject* patch = Child(root, "Wet Patch", at->position + up * 0.025f, Quaternion::LookRotation(at->forward, up));
    // The plane primitive is 10 m square.
    patch->transform()->SetLocalScale(Vector3(at->width * 0.085f, 1, TrackDressing::kWetPatchLength / 10));
    patch->AddComponent<MeshFilter>()->mesh = Mesh::Primitive("Plane");
    auto* renderer = patch->AddComponent<MeshRenderer>();
    auto water = Paint("Wet Asphalt", Color(0.32f, 0.34f, 0.38f), "FX/MirrorReflection");
    water->SetFloat("_ReflectionStrength", 0.7f);
    renderer->SetSharedMaterial(water);
    renderer->shadowCastingMode = ShadowCastingMode::Off;
    auto* mirror = patch->AddComponent<Reflection>();
    // It mirrors what moves over it and the sky; the road and ground round it would cost a second full scene.
    mirror->m_ReflectLayers = 0;
    // A layer the project lacks comes back negative and is passed over, since a shift by a
    // negative count is undefined.
    for (const char* layer : {"Default", "IgnoreCollision"})
        if (int bit = ProjectSettings::NameToLayer(layer); bit >= 0) mirror->m_ReflectLayers |= 1 << bit;
}

}  // namespace

std::vector<Vector3> TrackDressing::CinematicSpots(const TrackLayout& layout) {
    std::vector<Vector3> spots;
    // Where the road comes back past itself, a spot outside one stretch may stand on another.
    auto clear = [&](const Vector3& spot) {
        for (const TrackLayout::CentreSample& sample : layout.centreLine) {
            Vector3 gap = spot - sample.position;
            gap.y = 0;
            // Measured in plan against the whole centre line, so a stretch passing above or below
            // blocks a spot too.
            if (gap.magnitude() < layout.CorridorHalfWidth(sample.width) + 1) return false;
        }
        return true;
    };
    float next = 0;
    int side = 1;
    for (const TrackLayout::CentreSample& sample : layout.centreLine) {
        if (sample.distance < next) continue;
        Vector3 across = Vector3(sample.right.x, 0, sample.right.z).normalized();
        float reach = layout.CorridorHalfWidth(sample.width) + kSpotSetback;
        // The wanted side comes first, the other is the fallback. When both are blocked, next
        // stays as it is and the following sample is tried, so the spot slips down the road.
        for (int attempt : {side, -side}) {
            Vector3 spot = sample.position + across * (attempt * reach);
            if (!clear(spot)) continue;
            // The higher of road and ground, so a hillside does not bury the spot and falling land
            // does not drop it below the road.
            spot.y = std::max(sample.position.y, GroundBelow(layout, spot)) + kSpotHeight;
            spots.push_back(spot);
            next = sample.distance + kSpotSpacing;
            // Opposite to the side really used, so the alternation also carries on from a
            // fallback.
            side = -attempt;
            break;
        }
    }
    return spots;
}

void TrackDressing::Dress(Transform* root, const TrackLayout& layout, bool visuals) {
    BuildSpots(root, layout);
    if (!visuals) return;
    BuildGantry(root, layout);
    // Without this layer the index is negative and the outline is left out; on an ordinary layer
    // it would show in the race view too.
    int minimapLayer = ProjectSettings::NameToLayer("Minimap");
    if (minimapLayer >= 0) BuildMinimapOutline(root, layout, minimapLayer);
    if (layout.name == kWetTrack) BuildWetPatch(root, layout);
}
