#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Bounds.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector4.h"

class Camera;
class Material;
class Mesh;
class Renderer;

// One submesh of one renderer, ready to draw.
struct DrawItem {
    Renderer* renderer = nullptr;
    const Mesh* mesh = nullptr;
    int submesh = 0;
    const Material* material = nullptr;
    Matrix4x4 model;
    int queue = 0;
    Bounds bounds;    // the renderer's, in the world
    float depth = 0;  // of the bounds' centre, along the camera's view
    uint64_t order = 0;
    // Items of one group share mesh part and material, so the renderer can draw them as instances of one draw.
    int group = 0;
};

// What one camera draws and in which order: opaque things grouped by shader, then by mesh part and material,
// the groups with the nearest parts first and each group near to far; then see-through things back to front.
// The render queue comes before all of that.
class DrawQueue {
public:
    // Six planes (xyz inward normal, w distance) of the volume a view-projection matrix sees.
    static void FrustumPlanes(const Matrix4x4& viewProjection, Vector4 planes[6]);
    static bool Intersects(const Vector4 planes[6], const Bounds& bounds);
    static bool Intersects(const Vector4* planes, size_t count, const Bounds& bounds);

    // The pixels one unit spans at one unit's distance in front of a perspective camera; 0 for an
    // orthographic one.
    static float PixelsPerUnit(const Camera& camera);
    // Whether bounds seen from `eye` are smaller than `minimumPixels` in radius on a screen of pixelsPerUnit
    // (never with pixelsPerUnit or minimumPixels at 0, nor with the eye inside the bounding sphere).
    static bool TooSmallToSee(const Bounds& bounds, const Vector3& eye, float pixelsPerUnit, float minimumPixels);

    // Enabled renderers on the camera's layers whose bounds touch its view and its culling planes and which
    // are not too small to see (QualitySettings::smallObjectPixels).
    static std::vector<Renderer*> Cull(const Camera& camera, const std::vector<Renderer*>& candidates);

    // Asks each renderer for its mesh for this camera and sorts the draws.
    void Build(const Camera& camera, const std::vector<Renderer*>& visible);
    // Off, only the same material makes a group, not another that draws alike: the plain way, kept to check
    // the merged one against.
    static inline bool mergesAlikeMaterials = true;
    const std::vector<DrawItem>& items() const { return items_; }
    void Clear() { items_.clear(); }

    // The sort alone, for items already filled in.
    static void Sort(std::vector<DrawItem>& items);

private:
    std::vector<DrawItem> items_;
};
