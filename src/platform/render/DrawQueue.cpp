#include "platform/render/DrawQueue.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"

void DrawQueue::FrustumPlanes(const Matrix4x4& m, Vector4 planes[6]) {
    Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    for (int i = 0; i < 6; ++i) {
        float length = Vector3(planes[i].x, planes[i].y, planes[i].z).magnitude();
        if (length > 0) planes[i] = planes[i] / length;
    }
}

bool DrawQueue::Intersects(const Vector4 planes[6], const Bounds& bounds) { return Intersects(planes, 6, bounds); }

bool DrawQueue::Intersects(const Vector4* planes, size_t count, const Bounds& bounds) {
    for (size_t i = 0; i < count; ++i) {
        const Vector4& p = planes[i];
        float reach = Mathf::Abs(p.x) * bounds.extents.x + Mathf::Abs(p.y) * bounds.extents.y +
                      Mathf::Abs(p.z) * bounds.extents.z;
        if (p.x * bounds.center.x + p.y * bounds.center.y + p.z * bounds.center.z + p.w + reach < 0) return false;
    }
    return true;
}

float DrawQueue::PixelsPerUnit(const Camera& camera) {
    Matrix4x4 projection = camera.projectionMatrix();
    // A perspective projection puts -z into w; an orthographic one keeps w at 1.
    if (projection(3, 3) != 0) return 0;
    return projection(1, 1) * camera.pixelRect().height * 0.5f;
}

bool DrawQueue::TooSmallToSee(const Bounds& bounds, const Vector3& eye, float pixelsPerUnit, float minimumPixels) {
    if (pixelsPerUnit <= 0 || minimumPixels <= 0) return false;
    float radius = bounds.extents.magnitude();
    float distance = Vector3::Distance(bounds.center, eye);
    // The bounding sphere's radius on screen, in pixels, is radius * pixelsPerUnit / distance.
    return distance > radius && radius * pixelsPerUnit < minimumPixels * distance;
}

std::vector<Renderer*> DrawQueue::Cull(const Camera& camera, const std::vector<Renderer*>& candidates) {
    Vector4 planes[6];
    FrustumPlanes(camera.projectionMatrix() * camera.worldToCameraMatrix(), planes);
    const float pixelsPerUnit = PixelsPerUnit(camera);
    const float minimumPixels = QualitySettings::smallObjectPixels;
    const Vector3 eye = camera.cameraToWorldMatrix().GetPosition();
    std::vector<Renderer*> visible;
    for (Renderer* renderer : candidates) {
        if (!renderer || renderer->isDestroying() || !renderer->isActiveAndEnabled()) continue;
        if ((camera.cullingMask & (1 << (renderer->gameObject()->layer & 31))) == 0) continue;
        if (renderer->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
        Bounds bounds = renderer->bounds();
        if (!Intersects(planes, bounds)) continue;
        if (!Intersects(camera.cullingPlanes.data(), camera.cullingPlanes.size(), bounds)) continue;
        // A software renderer pays for every vertex, even of a thing that covers no whole pixel.
        if (TooSmallToSee(bounds, eye, pixelsPerUnit, minimumPixels)) continue;
        visible.push_back(renderer);
    }
    return visible;
}

void DrawQueue::Build(const Camera& camera, const std::vector<Renderer*>& visible) {
    items_.clear();
    // From the view matrix, not the transform: a mirror's camera sees along its own set axis.
    Matrix4x4 toWorld = camera.cameraToWorldMatrix();
    Vector3 eye = toWorld.GetPosition();
    Vector3 forward = -toWorld.MultiplyVector(Vector3::forward).normalized();
    // Groups are numbered as first met, and renderers come in creation order, so runs sort the same each time.
    // Each car has its own copies of its materials; copies that draw alike share a group, so a part of the
    // whole field is one draw instead of one a car.
    struct Look {
        const Material* material;
        int group;
    };
    std::map<std::tuple<const Mesh*, int, bool>, std::vector<Look>> groups;
    int groupCount = 0;
    for (Renderer* renderer : visible) {
        Matrix4x4 model;
        const Mesh* mesh = renderer->PrepareMesh(camera, model);
        if (!mesh || renderer->sharedMaterials.empty()) continue;
        Bounds bounds = renderer->bounds();
        float depth = Vector3::Dot(bounds.center - eye, forward);
        int submeshes = std::max(mesh->subMeshCount(), 1);
        for (int s = 0; s < submeshes; ++s) {
            size_t slot = std::min(static_cast<size_t>(s), renderer->sharedMaterials.size() - 1);
            const Material* material = renderer->sharedMaterials[slot].get();
            if (!material || mesh->GetTriangles(s).empty()) continue;
            std::vector<Look>& looks = groups[std::make_tuple(mesh, s, renderer->receiveShadows)];
            auto same =
                std::find_if(looks.begin(), looks.end(), [&](const Look& look) { return look.material == material; });
            if (same == looks.end() && mergesAlikeMaterials)
                same = std::find_if(looks.begin(), looks.end(),
                                    [&](const Look& look) { return look.material->DrawsLike(*material); });
            if (same == looks.end()) same = looks.insert(looks.end(), {material, groupCount++});
            int group = same->group;
            items_.push_back({renderer, mesh, s, material, model, material->renderQueue(), bounds, depth,
                              renderer->sequence(), group});
        }
    }
    Sort(items_);
}

void DrawQueue::Sort(std::vector<DrawItem>& items) {
    // Opaque groups go nearest first (by their nearest part), so that what is in front hides what is behind
    // before the hidden pixels are worked out.
    std::map<int, float> nearest;
    for (const DrawItem& item : items) {
        if (item.queue > RenderQueue::GeometryLast) continue;
        auto [at, added] = nearest.emplace(item.group, item.depth);
        if (!added) at->second = std::min(at->second, item.depth);
    }
    // What the comparison needs beyond the item, looked up once per item rather than once per comparison;
    // and the items, large as they are, are moved once, after their order is known.
    struct Key {
        bool transparent;
        int sortingOrder;  // see-through items
        int family;        // opaque items
        float groupNearest;
    };
    std::vector<Key> keys(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
        const DrawItem& item = items[k];
        Key& key = keys[k];
        key.transparent = item.queue > RenderQueue::GeometryLast;
        key.sortingOrder = key.transparent && item.renderer ? item.renderer->sortingOrder : 0;
        key.family = key.transparent ? 0 : static_cast<int>(item.material->shader->family());
        key.groupNearest = key.transparent ? 0 : nearest[item.group];
    }
    std::vector<size_t> order(items.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const DrawItem &a = items[x], &b = items[y];
        const Key &ka = keys[x], &kb = keys[y];
        if (a.queue != b.queue) return a.queue < b.queue;
        if (ka.transparent) {
            if (ka.sortingOrder != kb.sortingOrder) return ka.sortingOrder < kb.sortingOrder;
            if (a.depth != b.depth) return a.depth > b.depth;
            if (a.order != b.order) return a.order < b.order;
            return a.submesh < b.submesh;
        }
        // Keys that are the same on every run, so that equal-depth surfaces always resolve the same way.
        if (ka.family != kb.family) return ka.family < kb.family;
        if (a.group != b.group) {
            if (ka.groupNearest != kb.groupNearest) return ka.groupNearest < kb.groupNearest;
            return a.group < b.group;
        }
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.order != b.order) return a.order < b.order;
        return a.submesh < b.submesh;
    });
    std::vector<DrawItem> sorted;
    sorted.reserve(items.size());
    for (size_t k : order) sorted.push_back(std::move(items[k]));
    items.swap(sorted);
}
