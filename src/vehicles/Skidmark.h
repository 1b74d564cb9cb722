#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Color32.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector4.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class MeshFilter;
class MeshRenderer;

// Every vehicle's tyre marks in one dynamic mesh: a ring of sections, each the end of a quad that joins it
// to the section its trail continues. The oldest marks are overwritten once the ring is full.
class Skidmark : public Behaviour {
    PITLANE_OBJECT(Skidmark, Behaviour)
public:
    static constexpr int MAX_MARKS = 1024;
    static constexpr float MARK_WIDTH = 0.35f;
    static constexpr float GROUND_OFFSET = 0.02f;
    static constexpr float MIN_DISTANCE = 1;
    static constexpr float MIN_SQR_DISTANCE = MIN_DISTANCE * MIN_DISTANCE;

    struct MarkSection {
        Vector3 Pos;
        Vector3 Normal;
        Vector4 Tangent;
        Vector3 Posl;
        Vector3 Posr;
        uint8_t Intensity = 0;
        int LastIndex = -1;
    };

    std::shared_ptr<Material> skidmarksMaterial;
    int markIndex = 0;
    std::vector<MarkSection> skidmarks;
    std::shared_ptr<Mesh> marksMesh;
    Ref<MeshRenderer> mr;
    Ref<MeshFilter> mf;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<Color32> colors;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    bool updated = false;
    bool haveSetBounds = false;

    void Start() override;
    void LateUpdate() override;

    // Adds a section at `pos` continuing the trail of `lastIndex` (-1 starts a trail) and returns its index;
    // `lastIndex` itself when the wheel has not moved a mark's length yet; -1 for a negative intensity.
    int AddSkidMark(Vector3 pos, Vector3 normal, float intensity, int lastIndex);
    // Wipes the drawn marks (the replay's reset); the ring position is kept.
    void ClearSkidmarks();

private:
    void EnsureBuffers();
    void AllocateMeshArrays();
    void UpdateSkidmarksMesh(int index);
};
