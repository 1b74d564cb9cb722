/*
 * Builds tyre marks as quads in fixed-size arrays and uploads them to one mesh at most once a
 * frame. A wheel calls AddSkidMark with the index it was given last time; this fills the next ring
 * slot, and UpdateSkidmarksMesh writes the quad at the matching place in the arrays and raises the
 * updated flag. LateUpdate acts on that flag by copying the arrays into the mesh made in Start.
 */
#include "vehicles/Skidmark.h"

#include "platform/core/Bounds.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"

namespace {
// Each slot owns four vertices and six indices, 4096 and 6144 in all. Slot 10 has vertices 40 to
// 43 and indices 60 to 65.
constexpr size_t kVertexCount = Skidmark::MAX_MARKS * 4;
constexpr size_t kIndexCount = Skidmark::MAX_MARKS * 6;
}  // namespace

PITLANE_DEFINE_TYPE(Skidmark)

void Skidmark::Reflect(TypeBuilder<Skidmark>& type) {
    type.DrawingOnly(Behaviour::kLateUpdate);
    type.Field("skidmarksMaterial", &Skidmark::skidmarksMaterial);
}

// With every index at 0, an unused slot's triangles have no area and draw nothing, so the arrays
// can keep their full size from the start.
void Skidmark::AllocateMeshArrays() {
    vertices.assign(kVertexCount, Vector3::zero);
    normals.assign(kVertexCount, Vector3::zero);
    tangents.assign(kVertexCount, Vector4());
    colors.assign(kVertexCount, Color32());
    uvs.assign(kVertexCount, Vector2());
    triangles.assign(kIndexCount, 0);
}

// A wheel may lay its first mark before this object's own Start has run.
void Skidmark::EnsureBuffers() {
    // A ring of full size is left alone, since assigning again would wipe marks laid before Start.
    if (skidmarks.size() == static_cast<size_t>(MAX_MARKS)) return;
    skidmarks.assign(MAX_MARKS, MarkSection{});
    AllocateMeshArrays();
}

void Skidmark::Start() {
    EnsureBuffers();
    mf = GetComponent<MeshFilter>();
    if (!mf) mf = gameObject()->AddComponent<MeshFilter>();
    mr = GetComponent<MeshRenderer>();
    if (!mr) mr = gameObject()->AddComponent<MeshRenderer>();
    marksMesh = std::make_shared<Mesh>("Skidmarks");
    marksMesh->MarkDynamic();
    mf->mesh = marksMesh;
    mr->shadowCastingMode = ShadowCastingMode::Off;
    mr->receiveShadows = false;
    if (skidmarksMaterial) mr->SetSharedMaterial(skidmarksMaterial);
}

int Skidmark::AddSkidMark(Vector3 pos, Vector3 normal, float intensity, int lastIndex) {
    if (intensity > 1)
        intensity = 1;
    else if (intensity < 0)
        return -1;
    EnsureBuffers();
    if (lastIndex < 0 || lastIndex >= MAX_MARKS) lastIndex = -1;  // not one of ours: start a new trail
    if (lastIndex >= 0 && (pos - skidmarks[static_cast<size_t>(lastIndex)].Pos).sqrMagnitude() < MIN_SQR_DISTANCE)
        return lastIndex;

    MarkSection& current = skidmarks[static_cast<size_t>(markIndex)];
    // Lifted slightly along the normal, because a mark in the same plane as the road would flicker
    // against it.
    current.Pos = pos + normal * GROUND_OFFSET;
    current.Normal = normal;
    // The cap above keeps this cast within a byte: 0.5 becomes 127, and 1 becomes 255.
    current.Intensity = static_cast<uint8_t>(intensity * 255);
    current.LastIndex = lastIndex;

    if (lastIndex >= 0) {
        MarkSection& previous = skidmarks[static_cast<size_t>(lastIndex)];
        // Travel crossed with the normal points sideways. Moving along +z on flat ground gives
        // (-1, 0, 0), so Posl lies 0.175 towards -x and Posr as far towards +x.
        Vector3 dir = Vector3::Cross(current.Pos - previous.Pos, normal).normalized();
        current.Posl = current.Pos + dir * MARK_WIDTH * 0.5f;
        current.Posr = current.Pos - dir * MARK_WIDTH * 0.5f;
        current.Tangent = Vector4(dir.x, dir.y, dir.z, 1);
        // The first section of a trail only knows its direction now: it takes this edge, so the trail's
        // first quad has no length.
        if (previous.LastIndex == -1) {
            previous.Tangent = current.Tangent;
            previous.Posl = current.Posl;
            previous.Posr = current.Posr;
        }
    }

    UpdateSkidmarksMesh(markIndex);
    int added = markIndex;
    // After slot 1023 the ring goes on at 0.
    markIndex = (markIndex + 1) % MAX_MARKS;
    return added;
}

void Skidmark::UpdateSkidmarksMesh(int index) {
    const MarkSection& current = skidmarks[static_cast<size_t>(index)];
    // A section that starts a trail has no neighbour to join, so it writes no quad and asks for no
    // upload.
    if (current.LastIndex == -1) return;
    const MarkSection& previous = skidmarks[static_cast<size_t>(current.LastIndex)];
    const size_t v = static_cast<size_t>(index) * 4;
    vertices[v] = previous.Posl;
    vertices[v + 1] = previous.Posr;
    vertices[v + 2] = current.Posl;
    vertices[v + 3] = current.Posr;
    normals[v] = normals[v + 1] = previous.Normal;
    normals[v + 2] = normals[v + 3] = current.Normal;
    tangents[v] = tangents[v + 1] = previous.Tangent;
    tangents[v + 2] = tangents[v + 3] = current.Tangent;
    // The colour is black throughout and the strength sits in alpha, so a mark fades smoothly from
    // one section's intensity to the next.
    colors[v] = colors[v + 1] = Color32(0, 0, 0, previous.Intensity);
    colors[v + 2] = colors[v + 3] = Color32(0, 0, 0, current.Intensity);
    // The texture spans the width once and each quad's length once, however long the quad is.
    uvs[v] = Vector2(0, 0);
    uvs[v + 1] = Vector2(1, 0);
    uvs[v + 2] = Vector2(0, 1);
    uvs[v + 3] = Vector2(1, 1);
    const size_t t = static_cast<size_t>(index) * 6;
    const int first = static_cast<int>(v);
    // Slot 0 gives triangles 0, 2, 1 and 2, 3, 1: they share the edge between 1 and 2 and wind the
    // same way, so both face the same side.
    triangles[t] = first;
    triangles[t + 1] = first + 2;
    triangles[t + 2] = first + 1;
    triangles[t + 3] = first + 2;
    triangles[t + 4] = first + 3;
    triangles[t + 5] = first + 1;
    updated = true;
}

// One upload per frame, however many wheels laid marks.
void Skidmark::LateUpdate() {
    // While nothing draws (a simulated race) the marks only pile up in the arrays; they reach the mesh
    // the first frame something renders again.
    if (!updated || !marksMesh || !RenderSystem::enabled) return;
    updated = false;
    marksMesh->SetVertices(vertices);
    marksMesh->SetNormals(normals);
    marksMesh->SetTangents(tangents);
    marksMesh->SetTriangles(triangles, 0);
    marksMesh->SetColors(colors);
    marksMesh->SetUVs(uvs);
    if (!haveSetBounds) {
        // Never culled, and never re-measured.
        marksMesh->SetBounds(Bounds(Vector3::zero, Vector3(10000, 10000, 10000)));
        haveSetBounds = true;
    }
    if (mf) mf->mesh = marksMesh;
}

void Skidmark::ClearSkidmarks() {
    if (marksMesh) marksMesh->Clear();
    // The sections stay in the ring, so a wheel that continues with an index from before the wipe
    // still gets a quad joined to that old section.
    AllocateMeshArrays();
}
