/*
 * Keeps a region's static colliders in a form that later rays can search without walking the world
 * again. Build filters the broadphase's static tree and breaks larger pieces down: meshes into
 * triangles, compounds into child boxes, terrain into a grid of highest points. It reads low and
 * high, which must be set beforehand, and Holds then tells whether the result still answers for a
 * given ray. AboveGround uses the terrain grid to rule out a hit cheaply. MeshHeights does the
 * same for one whole mesh, with its own grid that Update rebuilds when the pose changes.
 */
#include "platform/physics/NearbyStatics.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/physics/PhysicsWorld.h"

namespace {

// Rounding slack when the region is carried into a piece's own frame.
constexpr float kNearbySlack = 0.05f;
// The side of a ground cell of a terrain piece, and how far above a cell's highest triangle a ray
// must stay to be sure of missing the terrain there (a triangle accepts hits a fraction of a
// millimetre past its edges).
constexpr float kGroundCell = 0.5f;
constexpr float kGroundClearance = 0.05f;

// The box in `pose`'s frame around a world-space box.
void LocalBox(const btTransform& pose, const btVector3& low, const btVector3& high, btVector3& localLow,
              btVector3& localHigh) {
    const btTransform inverse = pose.inverse();
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of the counter choose the corner: 5, binary 101, is high x, low y, high z.
        const btVector3 point = inverse * btVector3(corner & 1 ? high.x() : low.x(), corner & 2 ? high.y() : low.y(),
                                                    corner & 4 ? high.z() : low.z());
        if (corner == 0) {
            localLow = localHigh = point;
        } else {
            localLow.setMin(point);
            localHigh.setMax(point);
        }
    }
    // The box encloses the turned region and so is wider: a 2 by 2 square turned by 45 degrees
    // gives about 2.83 a side, and the slack makes it 2.93.
    const btVector3 slack(kNearbySlack, kNearbySlack, kNearbySlack);
    localLow -= slack;
    localHigh += slack;
}

// A mesh's triangles whose boxes meet `low`..`high` (in the mesh's frame), in the order Bullet's
// stackless walk of the mesh's tree reports them, with their corners read as that walk reads them.
// False for a mesh stored in a form the game does not build.
bool NearTriangles(const btBvhTriangleMeshShape& shape, const btVector3& low, const btVector3& high,
                   std::vector<NearbyStatics::Triangle>& out) {
    auto* tree = const_cast<btBvhTriangleMeshShape&>(shape).getOptimizedBvh();
    const btStridingMeshInterface* mesh = shape.getMeshInterface();
    unsigned short queryLow[3], queryHigh[3];
    // The low corner is rounded down and the high one up, so a triangle on the border is not lost
    // to the 16-bit grid. The tree must be quantized, which Build checks first.
    tree->quantizeWithClamp(queryLow, low, 0);
    tree->quantizeWithClamp(queryHigh, high, 1);
    const auto& nodes = tree->getQuantizedNodeArray();
    if (nodes.size() == 0) return true;
    // An inner root's escape index is the size of the whole tree; a leaf has none, as the same
    // field holds its triangle.
    const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    const btVector3& scaling = mesh->getScaling();
    for (int at = 0; at < end;) {
        const btQuantizedBvhNode& node = nodes[at];
        const bool overlap = testQuantizedAabbAgainstQuantizedAabb(queryLow, queryHigh, node.m_quantizedAabbMin,
                                                                   node.m_quantizedAabbMax);
        if (node.isLeafNode() && overlap) {
            NearbyStatics::Triangle triangle;
            // These bounds stay in the tree's quantized units, while the corners below are in the
            // mesh's frame.
            std::copy(node.m_quantizedAabbMin, node.m_quantizedAabbMin + 3, triangle.low);
            std::copy(node.m_quantizedAabbMax, node.m_quantizedAabbMax + 3, triangle.high);
            triangle.part = node.getPartId();
            triangle.index = node.getTriangleIndex();
            const unsigned char *vertices, *indices;
            int vertexCount, faceCount, vertexStride, indexStride;
            PHY_ScalarType vertexType, indexType;
            mesh->getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, vertexStride, &indices,
                                                   indexStride, faceCount, indexType, triangle.part);
            if (vertexType != PHY_FLOAT || indexType != PHY_INTEGER) {
                // The lock is released on this way out too. Triangles found so far remain in out,
                // and Build cuts them off again.
                mesh->unLockReadOnlyVertexBase(triangle.part);
                return false;
            }
            const auto* face = reinterpret_cast<const unsigned int*>(indices + triangle.index * indexStride);
            for (int j = 2; j >= 0; --j) {
                const auto* vertex = reinterpret_cast<const float*>(vertices + face[j] * vertexStride);
                triangle.corners[j] =
                    btVector3(vertex[0] * scaling.getX(), vertex[1] * scaling.getY(), vertex[2] * scaling.getZ());
            }
            mesh->unLockReadOnlyVertexBase(triangle.part);
            out.push_back(triangle);
        }
        // Children follow their parent in the array, so a hit moves on by one, into the subtree. A
        // miss on an inner node jumps past all of it: at 3 with an escape index of 5 the walk goes
        // on at 8.
        at += overlap || node.isLeafNode() ? 1 : node.getEscapeIndex();
    }
    return true;
}

// A compound's children whose boxes meet `low`..`high` (in the compound's frame), in the order a
// depth-first walk of its tree reaches them (the second child of each node first, as Bullet's walks go).
void NearLeaves(const btCompoundShape& compound, const btVector3& low, const btVector3& high,
                std::vector<NearbyStatics::Leaf>& out, btAlignedObjectArray<const btDbvtNode*>& stack) {
    const btDbvtVolume region = btDbvtVolume::FromMM(low, high);
    // The caller lends the stack to spare an allocation per compound; resizing to zero keeps its
    // memory. The root must not be null, since its volume is read at once.
    stack.resize(0);
    stack.push_back(compound.getDynamicAabbTree()->m_root);
    while (stack.size() > 0) {
        const btDbvtNode* node = stack[stack.size() - 1];
        stack.pop_back();
        if (!Intersect(node->volume, region)) continue;
        if (node->isinternal()) {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
        } else {
            out.push_back(NearbyStatics::Leaf{node->volume.Mins(), node->volume.Maxs(), node->dataAsInt});
        }
    }
}

// The ground cell along one axis of a world coordinate, from the grid's corner.
int CellOf(float coordinate, float corner) { return static_cast<int>(std::floor((coordinate - corner) / kGroundCell)); }

// The grid of ground cells of a terrain piece over the region: each cell holds the highest corner of
// the terrain's triangles over it (or nothing), all in world space.
void NearGround(const btCollisionObject& object, const btConcaveShape& shape, NearbyStatics& nearby,
                NearbyStatics::Piece& piece) {
    piece.cornerX = nearby.low.x();
    piece.cornerZ = nearby.low.z();
    // The extra column takes in a coordinate right on the region's far edge: 10 metres make 20
    // cells and one more.
    piece.columns = static_cast<int>(std::ceil((nearby.high.x() - nearby.low.x()) / kGroundCell)) + 1;
    piece.rows = static_cast<int>(std::ceil((nearby.high.z() - nearby.low.z()) / kGroundCell)) + 1;
    piece.first = static_cast<uint32_t>(nearby.ground.size());
    piece.count = static_cast<uint32_t>(piece.columns * piece.rows);
    // An empty cell lies far below the world, so it does not stop a ray from counting as above.
    // The vector grows before Mark takes its pointer, because growing may move it; pieces keep an
    // offset for the same reason.
    nearby.ground.resize(nearby.ground.size() + piece.count, -BT_LARGE_FLOAT);

    struct Mark final : btTriangleCallback {
        const btTransform& pose;
        NearbyStatics::Piece& piece;
        float* cells;
        Mark(const btTransform& p, NearbyStatics::Piece& into, float* ground) : pose(p), piece(into), cells(ground) {}
        void processTriangle(btVector3* triangle, int, int) override {
            btVector3 low = pose * triangle[0], high = low;
            for (int j = 1; j < 3; ++j) {
                const btVector3 corner = pose * triangle[j];
                low.setMin(corner);
                high.setMax(corner);
            }
            // A triangle marks the cells under its whole box, with slack: from 1.2 to 1.9 past the
            // corner it marks columns 2 and 3. One wholly outside the grid ends up with a first
            // cell beyond its last and marks nothing.
            const int x0 = std::max(0, CellOf(low.x() - kNearbySlack, piece.cornerX));
            const int z0 = std::max(0, CellOf(low.z() - kNearbySlack, piece.cornerZ));
            const int x1 = std::min(piece.columns - 1, CellOf(high.x() + kNearbySlack, piece.cornerX));
            const int z1 = std::min(piece.rows - 1, CellOf(high.z() + kNearbySlack, piece.cornerZ));
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    float& cell = cells[z * piece.columns + x];
                    // The highest corner goes into each of these cells, even where the triangle
                    // slopes lower, so the grid errs upwards.
                    cell = std::max(cell, static_cast<float>(high.y()));
                }
        }
    } mark(object.getWorldTransform(), piece, nearby.ground.data() + piece.first);
    // Every triangle under the region, however high or low: the terrain's own search skips
    // triangles outside the box's height range.
    btVector3 localLow, localHigh;
    LocalBox(object.getWorldTransform(), nearby.low, nearby.high, localLow, localHigh);
    localLow.setY(-1e6f);
    localHigh.setY(1e6f);
    shape.processAllTriangles(&mark, localLow, localHigh);
}

}  // namespace

bool NearbyStatics::Holds(const btDbvt& tree, uint64_t staticVersion, const PhysicsRayFilter& filter,
                          const btVector3& rayLow, const btVector3& rayHigh) const {
    // The filter must be the same, not merely narrower, as Build applied it when listing. Root,
    // leaf count and path catch a tree that Bullet has changed or rebalanced, which could alter
    // the order of the pieces. Edges count as inside: with x from 0 to 10, a ray box reaching 10
    // is held and one reaching 10.1 is not.
    return built && layerMask == filter.layerMask && hitTriggers == filter.hitTriggers && targets == filter.targets &&
           treeRoot == tree.m_root && treeLeaves == tree.m_leaves && treePath == tree.m_opath &&
           version == staticVersion && rayLow.x() >= low.x() && rayLow.y() >= low.y() && rayLow.z() >= low.z() &&
           rayHigh.x() <= high.x() && rayHigh.y() <= high.y() && rayHigh.z() <= high.z();
}

void NearbyStatics::Build(const btDbvt& tree, uint64_t staticVersion, const PhysicsRayFilter& filter,
                          btAlignedObjectArray<const btDbvtNode*>& stack) {
    layerMask = filter.layerMask;
    hitTriggers = filter.hitTriggers;
    targets = filter.targets;
    treeRoot = tree.m_root;
    treeLeaves = tree.m_leaves;
    treePath = tree.m_opath;
    version = staticVersion;
    built = true;
    pieces.clear();
    triangles.clear();
    leaves.clear();
    ground.clear();

    // The static tree's colliders in the region, in the order of the broadphase's own box search.
    struct Collect final : btDbvt::ICollide {
        const PhysicsRayFilter& filter;
        std::vector<NearbyStatics::Piece>& pieces;
        Collect(const PhysicsRayFilter& f, std::vector<NearbyStatics::Piece>& out) : filter(f), pieces(out) {}
        void Process(const btDbvtNode* leaf) override {
            auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
            if (!AcceptedByRay(proxy, filter)) return;
            pieces.emplace_back();
            pieces.back().proxy = proxy;
        }
    } collect(filter, pieces);
    tree.collideTV(tree.m_root, btDbvtVolume::FromMM(low, high), collect);

    for (NearbyStatics::Piece& piece : pieces) {
        auto* object = static_cast<const btCollisionObject*>(piece.proxy->m_clientObject);
        const PhysicsObject* owner = ObjectOf(object);
        // A piece that leaves the loop early stays in the list with just its proxy. Movable ones
        // do so because the details stored below hold for the pose of this moment.
        if (!owner || owner->movable()) continue;
        const btCollisionShape* shape = object->getCollisionShape();
        btVector3 localLow, localHigh;
        if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            const auto& mesh = *static_cast<const btBvhTriangleMeshShape*>(shape);
            if (!mesh.usesQuantizedAabbCompression()) continue;
            LocalBox(object->getWorldTransform(), low, high, localLow, localHigh);
            // Pieces share one triangle array, so each mesh records where its run starts; on
            // failure the array is cut back to there.
            const size_t first = triangles.size();
            if (!NearTriangles(mesh, localLow, localHigh, triangles)) {
                triangles.resize(first);
                continue;
            }
            piece.kind = NearbyStatics::Piece::Kind::Mesh;
            piece.inverse = object->getWorldTransform().inverse();
            piece.first = static_cast<uint32_t>(first);
            piece.count = static_cast<uint32_t>(triangles.size() - first);
        } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto& compound = *static_cast<const btCompoundShape*>(shape);
            const btDbvt* tree = compound.getDynamicAabbTree();
            // NearLeaves needs a root, and a compound may have been made without a tree. One with
            // kFewChildren children or fewer stays whole.
            if (!tree || !tree->m_root || compound.getNumChildShapes() <= kFewChildren) continue;
            LocalBox(object->getWorldTransform(), low, high, localLow, localHigh);
            piece.kind = NearbyStatics::Piece::Kind::Compound;
            piece.first = static_cast<uint32_t>(leaves.size());
            NearLeaves(compound, localLow, localHigh, leaves, stack);
            piece.count = static_cast<uint32_t>(leaves.size()) - piece.first;
        } else if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
            piece.kind = NearbyStatics::Piece::Kind::Terrain;
            NearGround(*object, *static_cast<const btConcaveShape*>(shape), *this, piece);
        }
    }
}

bool NearbyStatics::AboveGround(const Piece& piece, const btVector3& start, const btVector3& end,
                                btScalar reach) const {
    const btVector3 stop = start.lerp(end, reach);
    // A straight segment is lowest at one of its ends. The reach shortens it first: from height 10
    // to 0 with a reach of 0.4 it stops at 6.
    const btScalar lowest = std::min(start.y(), stop.y());
    const int x0 = CellOf(std::min(start.x(), stop.x()) - kNearbySlack, piece.cornerX);
    const int z0 = CellOf(std::min(start.z(), stop.z()) - kNearbySlack, piece.cornerZ);
    const int x1 = CellOf(std::max(start.x(), stop.x()) + kNearbySlack, piece.cornerX);
    const int z1 = CellOf(std::max(start.z(), stop.z()) + kNearbySlack, piece.cornerZ);
    // Nothing is known of the terrain outside the grid, so false here means not proven above. The
    // floor in CellOf matters for this: 0.1 before the corner gives -1, where truncation would
    // give 0.
    if (x0 < 0 || z0 < 0 || x1 >= piece.columns || z1 >= piece.rows) return false;
    const float* cells = ground.data() + piece.first;
    // Cells under the segment's whole box are tested, more than a slanting ray crosses, which can
    // cost a needless terrain test but no hit. Over a cell top of 2, a lowest point of 2.04 fails
    // and 2.06 passes.
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (!(lowest > cells[z * piece.columns + x] + kGroundClearance)) return false;
    return true;
}

void MeshHeights::Update(const btCollisionObject& object, const btConcaveShape& shape, int cellsAcross) {
    MeshHeights& grid = *this;
    const btTransform& pose = object.getWorldTransform();
    // The pose is the one thing compared, so a grid must stay with the shape it was built for.
    if (grid.built && SamePose(grid.pose, pose)) return;
    grid.pose = pose;
    grid.built = true;
    btVector3 low, high;
    shape.getAabb(pose, low, high);
    // Cells of a couple of metres: rays over a road chunk cross a few dozen of them.
    grid.cell = std::max(2.0f, std::max(high.x() - low.x(), high.z() - low.z()) / static_cast<float>(cellsAcross));
    grid.cornerX = low.x() - kNearbySlack;
    grid.cornerZ = low.z() - kNearbySlack;
    // A mesh 120 wide with cells of 2 gives 60.05, cut to 60, plus one: 61 columns.
    grid.columns = static_cast<int>((high.x() - grid.cornerX + kNearbySlack) / grid.cell) + 1;
    grid.rows = static_cast<int>((high.z() - grid.cornerZ + kNearbySlack) / grid.cell) + 1;
    grid.tops.assign(static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows), -BT_LARGE_FLOAT);
    auto cellOf = [&](float coordinate, float corner, int count) {
        return std::clamp(static_cast<int>(std::floor((coordinate - corner) / grid.cell)), 0, count - 1);
    };
    struct Mark final : btTriangleCallback {
        std::function<void(const btVector3*)> mark;
        void processTriangle(btVector3* triangle, int, int) override { mark(triangle); }
    } mark;
    mark.mark = [&](const btVector3* triangle) {
        btVector3 lowest = pose * triangle[0], highest = lowest;
        for (int j = 1; j < 3; ++j) {
            const btVector3 corner = pose * triangle[j];
            lowest.setMin(corner);
            highest.setMax(corner);
        }
        const int x0 = cellOf(lowest.x() - kNearbySlack, grid.cornerX, grid.columns);
        const int x1 = cellOf(highest.x() + kNearbySlack, grid.cornerX, grid.columns);
        const int z0 = cellOf(lowest.z() - kNearbySlack, grid.cornerZ, grid.rows);
        const int z1 = cellOf(highest.z() + kNearbySlack, grid.cornerZ, grid.rows);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                float& top = grid.tops[static_cast<size_t>(z * grid.columns + x)];
                top = std::max(top, static_cast<float>(highest.y()));
            }
    };
    const btVector3 everywhere(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    shape.processAllTriangles(&mark, -everywhere, everywhere);
}

bool MeshHeights::Above(const btVector3& start, const btVector3& end, btScalar reach) const {
    const MeshHeights& grid = *this;
    // Update must have run before, since the grid's size and heights come from it. The ray counts
    // just as far as reach.
    const btVector3 stop = start.lerp(end, reach);
    const btScalar lowest = std::min(start.y(), stop.y());
    auto cellOf = [&](float coordinate, float corner, int count) {
        // Must divide as Update does. Coordinates past the rim fall to the edge cells instead of
        // being refused as in AboveGround: the grid covers the whole mesh, so there is nothing to
        // hit beyond it, and testing an edge cell can but make the answer stricter.
        return std::clamp(static_cast<int>(std::floor((coordinate - corner) / grid.cell)), 0, count - 1);
    };
    const int x0 = cellOf(std::min(start.x(), stop.x()) - kNearbySlack, grid.cornerX, grid.columns);
    const int x1 = cellOf(std::max(start.x(), stop.x()) + kNearbySlack, grid.cornerX, grid.columns);
    const int z0 = cellOf(std::min(start.z(), stop.z()) - kNearbySlack, grid.cornerZ, grid.rows);
    const int z1 = cellOf(std::max(start.z(), stop.z()) + kNearbySlack, grid.cornerZ, grid.rows);
    // One cell too high is enough to answer false, which means undecided, not a hit.
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (!(lowest > grid.tops[static_cast<size_t>(z * grid.columns + x)] + kGroundClearance)) return false;
    return true;
}
