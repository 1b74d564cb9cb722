#pragma once

// The ray cache of the static colliders near a vehicle's short rays. Only the physics sources include
// this header (it pulls in Bullet).

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsRayFilter.h"

// A triangle mesh meets a short ray sooner by the triangles in the ray's box than by Bullet's walk
// down its tree along the ray; the triangles are tested and reported as that walk would.
inline constexpr float kShortRay = 3;
// A compound of a few shapes (a car's body) is cheaper to ray child by child than through Bullet's
// walk of its tree, which sets up a fresh stack each time. Hits carry the child's index as Bullet's do.
inline constexpr int kFewChildren = 8;

// The static colliders of the world near one vehicle's short rays (its suspension rays), each with the
// triangles or boxes of it those rays could meet, listed in the order Bullet's own searches visit
// them. A ray then runs down a short list instead of the broadphase's and each collider's trees, and
// meets exactly what those searches would have given it. The lists cover a region around the rays and
// hold while the rays stay inside it and the broadphase's static tree is as it was when they were made.
struct NearbyStatics {
    // Below this many metres of margin round a batch of rays, the cached region is rebuilt too often;
    // above it, every ray checks too long a list.
    static constexpr float kMargin = 2;
    // Seconds of the body's travel the region reaches ahead of it besides.
    static constexpr float kLookAhead = 0.2f;
    // A batch spread wider than this (a vehicle's wheels span a few metres) is not cached.
    static constexpr float kSpan = 8;

    struct Triangle {
        unsigned short low[3], high[3];  // the triangle's box as its mesh's tree quantises it
        int part = 0, index = 0;
        btVector3 corners[3];
    };
    struct Leaf {
        btVector3 low, high;  // the child's box in its compound's frame
        int child = 0;
    };
    struct Piece {
        enum class Kind { Plain, Mesh, Compound, Terrain };
        const btBroadphaseProxy* proxy = nullptr;
        Kind kind = Kind::Plain;
        uint32_t first = 0, count = 0;  // its triangles, leaves or ground cells
        // Mesh: from world space into the mesh's.
        btTransform inverse = btTransform::getIdentity();
        // Terrain: a grid of ground cells over the region, each with the height no triangle over it rises above.
        float cornerX = 0, cornerZ = 0;
        int columns = 0, rows = 0;
    };

    btVector3 low{0, 0, 0}, high{0, 0, 0};  // the region, in world space
    // The filter the lists were made for.
    int layerMask = 0;
    bool hitTriggers = false;
    RayTargets targets = RayTargets::All;
    // The broadphase's static tree and the world's own count of changes to its static colliders, as they were.
    const void* treeRoot = nullptr;
    int treeLeaves = -1;
    unsigned treePath = 0;
    uint64_t version = 0;
    bool built = false;
    std::vector<Piece> pieces;
    std::vector<Triangle> triangles;
    std::vector<Leaf> leaves;
    std::vector<float> ground;

    // Whether the lists still answer rays under `filter` within `rayLow`..`rayHigh`, with the static tree
    // and the world's count of changes to it as they are now.
    bool Holds(const btDbvt& tree, uint64_t staticVersion, const PhysicsRayFilter& filter, const btVector3& rayLow,
               const btVector3& rayHigh) const;
    // Makes the lists afresh for the region `low`..`high` (set before).
    void Build(const btDbvt& tree, uint64_t staticVersion, const PhysicsRayFilter& filter,
               btAlignedObjectArray<const btDbvtNode*>& stack);
    // Whether the part of a ray up to `reach` (a fraction of it) passes above every triangle of a terrain
    // piece, so that the terrain cannot meet it there.
    bool AboveGround(const Piece& piece, const btVector3& start, const btVector3& end, btScalar reach) const;
};

// A static mesh's triangles seen from above: a grid of cells over its world-space extent, each with
// the height no triangle over it rises above. A ray that stays higher over every cell it crosses
// cannot meet the mesh.
struct MeshHeights {
    btTransform pose = btTransform::getIdentity();  // the mesh's pose the grid was made for
    bool built = false;
    float cornerX = 0, cornerZ = 0, cell = 1;
    int columns = 0, rows = 0;
    std::vector<float> tops;

    // Makes the grid again when the mesh is not where it was made for, with at most `cellsAcross` cells
    // along its longer side.
    void Update(const btCollisionObject& object, const btConcaveShape& shape, int cellsAcross = 256);
    // Whether the part of a ray up to `reach` (a fraction of it) passes above every triangle of the mesh.
    bool Above(const btVector3& start, const btVector3& end, btScalar reach) const;
};
