/*
 * Turns the samples of the Terrain on the same object into a Bullet height field, placed so that
 * it covers the same ground as the terrain's own height queries. BuildShape copies the samples in
 * world height units, and shapeKey condenses the inputs of that copy into numbers that differ
 * after SetHeights.
 */
#include "platform/physics/TerrainCollider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Terrain.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"

PITLANE_DEFINE_TYPE(TerrainCollider)
void TerrainCollider::Reflect(TypeBuilder<TerrainCollider>&) {}

Terrain* TerrainCollider::terrain() const { return GetComponent<Terrain>(); }

std::unique_ptr<ColliderShape> TerrainCollider::BuildShape(const Vector3&) const {
    const Terrain* source = terrain();
    if (!source) return nullptr;
    int n = source->heightmapResolution;
    if (n < 2 || source->heights.size() < static_cast<size_t>(n) * static_cast<size_t>(n)) return nullptr;
    auto shape = std::make_unique<ColliderShape>();
    // Bullet's height field keeps a pointer to the samples instead of copying them, so they live
    // in the same ColliderShape and must not be reallocated while the field exists.
    shape->heightData.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (size_t i = 0; i < shape->heightData.size(); ++i) shape->heightData[i] = source->heights[i] * source->size.y;
    auto [low, high] = std::minmax_element(shape->heightData.begin(), shape->heightData.end());
    float minHeight = *low, maxHeight = *high;
    auto field =
        std::make_unique<btHeightfieldTerrainShape>(n, n, shape->heightData.data(), minHeight, maxHeight, 1, false);
    // n samples have n - 1 gaps: 500 across 33 samples gives a spacing of 15.625. The y scale
    // stays 1 because size.y is already multiplied into the samples.
    field->setLocalScaling(
        btVector3(source->size.x / static_cast<float>(n - 1), 1, source->size.z / static_cast<float>(n - 1)));
    // Height ranges per block of cells, so rays skip the blocks they pass above or below.
    field->buildAccelerator(4);
    shape->shape = std::move(field);
    // Bullet centres the field on its box; the terrain starts at its corner and its base height.
    shape->offset.setOrigin(btVector3(source->size.x * 0.5f, (minHeight + maxHeight) * 0.5f, source->size.z * 0.5f));
    // Flat ground has no height range; the floor of 0.01 keeps its volume from being zero.
    shape->volume = source->size.x * source->size.z * Mathf::Max(maxHeight - minHeight, 0.01f);
    return shape;
}

// Writing to the heights field directly, with the count unchanged, leaves this key as it was;
// SetHeights changes it through the version.
Collider::ShapeKey TerrainCollider::shapeKey() const {
    const Terrain* source = terrain();
    if (!source) return {5, 0, 0, 0, 0, 0, 0, 0};
    return {5,
            static_cast<float>(source->heightmapResolution),
            source->size.x,
            source->size.y,
            source->size.z,
            static_cast<float>(source->heights.size()),
            static_cast<float>(source->heightsVersion()),
            0};
}
