#include "engine/navigation/NavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/Log.h"

namespace ghost {

namespace {

/// The flag of walkable polygons; the query filter passes only these.
constexpr unsigned short POLY_FLAG_WALK = 1;
/// Polygons a path may cross. [Limit: > 0] [Units: polygons] More than the largest level
/// has, so a path is never cut short by the corridor.
constexpr int MAX_PATH_POLYS = 512;
/// Search nodes of a path query. [Limit: > 0, <= 65535] [Units: nodes] A path search
/// visits each polygon at most once; this covers MAX_PATH_POLYS several times over.
constexpr int MAX_QUERY_NODES = 4096;
/// Cells of the voxel grid. [Limit: > 0] [Units: vx] A bound on memory and build time: a
/// 400 m level at the default cell size; beyond it the build is refused, not attempted.
constexpr long long MAX_GRID_CELLS = 4096LL * 4096;
/// Longest polygon edge along a region's border. [Limit: >= 0] [Units: m] Long walls still
/// get a vertex now and then, so polygons stay well shaped; 0 would mean no limit.
constexpr float MAX_EDGE_LENGTH = 12.0f;
/// How far a simplified border may stray from the voxel outline. [Limit: >= 0] [Units: vx]
/// Just over one cell: smooths the stairs of diagonal edges without cutting corners.
constexpr float MAX_SIMPLIFICATION_ERROR = 1.3f;
/// Smallest island that is kept. [Limit: >= 0] [Units: vx] Specks between close obstacles
/// would only be goals the agent cannot reach.
constexpr int MIN_REGION_AREA = 8 * 8;
/// Regions smaller than this merge into a neighbour. [Limit: >= 0] [Units: vx] Fewer, larger
/// polygons: shorter corridors to search.
constexpr int MERGE_REGION_AREA = 20 * 20;
/// Largest coordinate a loaded mesh may hold. [Limit: > 0] [Units: m] Far beyond any level
/// the build allows, near enough that distances between points stay finite.
constexpr float MAX_COORDINATE = 1.0e6f;
/// Corners of a polygon. [Limit: >= 3, <= DT_VERTS_PER_POLYGON (6)] [Units: vertices]
constexpr int MAX_VERTS_PER_POLY = 6;
/// Spacing of the height samples inside polygons. [Limit: >= 0.9] [Units: cells] Six cells
/// follow a ramp closely enough for an agent's feet; flat ground gains nothing from less.
constexpr float DETAIL_SAMPLE_CELLS = 6.0f;
/// Height error the detail mesh may keep. [Limit: >= 0] [Units: cell heights]
constexpr float DETAIL_SAMPLE_MAX_ERROR = 1.0f;

template <class T, void (*Free)(T*)> struct Owned {
    T* p = nullptr;
    explicit Owned(T* ptr) : p(ptr) {}
    ~Owned() { Free(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
};

using Heightfield = Owned<rcHeightfield, rcFreeHeightField>;
using CompactHeightfield = Owned<rcCompactHeightfield, rcFreeCompactHeightfield>;
using ContourSet = Owned<rcContourSet, rcFreeContourSet>;
using PolyMesh = Owned<rcPolyMesh, rcFreePolyMesh>;
using PolyMeshDetail = Owned<rcPolyMeshDetail, rcFreePolyMeshDetail>;

// The eight corners and twelve outward-facing triangles of one box.
void appendBox(const NavBox& box, std::vector<float>& verts, std::vector<int>& tris,
               std::vector<unsigned char>& kinds) {
    float yaw = box.yawDegrees * DEG_TO_RAD;
    Vec3 ax{std::cos(yaw), 0.0f, -std::sin(yaw)};
    Vec3 az{std::sin(yaw), 0.0f, std::cos(yaw)};
    Vec3 h = box.size * 0.5f;
    int base = static_cast<int>(verts.size() / 3);
    for (int i = 0; i < 8; ++i) {
        float sx = (i & 1) ? h.x : -h.x;
        float sy = (i & 2) ? h.y : -h.y;
        float sz = (i & 4) ? h.z : -h.z;
        Vec3 p = box.center + ax * sx + Vec3{0.0f, sy, 0.0f} + az * sz;
        verts.insert(verts.end(), {p.x, p.y, p.z});
    }
    // Faces as corner indices (bit 0: +x, bit 1: +y, bit 2: +z), with their outward axis.
    struct Face {
        int a, b, c, d;
        int axis;
        float sign;
    };
    const Face faces[6] = {{0, 2, 6, 4, 0, -1}, {1, 5, 7, 3, 0, 1},  {0, 4, 5, 1, 1, -1},
                           {2, 3, 7, 6, 1, 1},  {0, 1, 3, 2, 2, -1}, {4, 6, 7, 5, 2, 1}};
    auto corner = [&](int i) {
        const float* v = &verts[static_cast<size_t>(base + i) * 3];
        return Vec3{v[0], v[1], v[2]};
    };
    for (const Face& f : faces) {
        Vec3 outward = f.axis == 0 ? ax * f.sign : f.axis == 1 ? Vec3{0.0f, f.sign, 0.0f} : az * f.sign;
        for (const auto& tri : {std::array<int, 3>{f.a, f.b, f.c}, std::array<int, 3>{f.a, f.c, f.d}}) {
            Vec3 n = Vec3::cross(corner(tri[1]) - corner(tri[0]), corner(tri[2]) - corner(tri[0]));
            bool flip = Vec3::dot(n, outward) < 0.0f;
            tris.push_back(base + tri[0]);
            tris.push_back(base + (flip ? tri[2] : tri[1]));
            tris.push_back(base + (flip ? tri[1] : tri[2]));
            kinds.push_back(box.walkable ? 1 : 0);
        }
    }
}

// Fills every cell whose centre lies in the box's footprint with one solid, unwalkable
// span from the box's bottom to its top.
bool addSolidColumns(rcContext* ctx, rcHeightfield& hf, const rcConfig& cfg, const NavBox& box) {
    float yaw = box.yawDegrees * DEG_TO_RAD;
    const float ax[2] = {std::cos(yaw), -std::sin(yaw)};
    const float az[2] = {std::sin(yaw), std::cos(yaw)};
    const float hx = box.size.x * 0.5f, hz = box.size.z * 0.5f;
    const float reach = std::sqrt(hx * hx + hz * hz);
    auto cell = [&](float world, int axis) {
        return static_cast<int>(std::floor((world - cfg.bmin[axis]) / cfg.cs));
    };
    int x0 = std::max(0, cell(box.center.x - reach, 0)),
        x1 = std::min(cfg.width - 1, cell(box.center.x + reach, 0));
    int z0 = std::max(0, cell(box.center.z - reach, 2)),
        z1 = std::min(cfg.height - 1, cell(box.center.z + reach, 2));
    float bottom = box.center.y - box.size.y * 0.5f - cfg.bmin[1];
    float top = box.center.y + box.size.y * 0.5f - cfg.bmin[1];
    auto smin = static_cast<unsigned short>(
        std::clamp(static_cast<int>(std::floor(bottom / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT));
    auto smax = static_cast<unsigned short>(
        std::clamp(static_cast<int>(std::ceil(top / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            float dx = cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs - box.center.x;
            float dz = cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs - box.center.z;
            if (std::fabs(dx * ax[0] + dz * ax[1]) > hx || std::fabs(dx * az[0] + dz * az[1]) > hz) continue;
            if (!rcAddSpan(ctx, hf, x, z, smin, smax, RC_NULL_AREA, cfg.walkableClimb)) return false;
        }
    }
    return true;
}

NavStatus fail(NavResult result, const std::string& message) {
    return NavStatus::failure(result, message);
}

/// Hands the mesh library's own messages to our log, under the module's head.
class NavLogContext final : public rcContext {
public:
    NavLogContext() : rcContext(true) {}

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        std::string line = "navigation: " + std::string(msg, static_cast<size_t>(std::max(len, 0)));
        if (category == RC_LOG_ERROR)
            Log::error(line);
        else if (category == RC_LOG_WARNING)
            Log::warning(line);
        else
            Log::message(line);
    }
};

/// The level's boxes as one triangle soup, with which triangles belong to walkable boxes.
struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> walkable; ///< per triangle
    int vertCount() const { return static_cast<int>(verts.size() / 3); }
    int triCount() const { return static_cast<int>(tris.size() / 3); }
};

Geometry triangulate(const std::vector<NavBox>& boxes) {
    Geometry g;
    for (const NavBox& b : boxes)
        appendBox(b, g.verts, g.tris, g.walkable);
    return g;
}

bool settingsValid(const NavBuildSettings& s) {
    return s.cellSize > 0.0f && s.cellHeight > 0.0f && s.agentHeight > 0.0f && s.agentRadius >= 0.0f;
}

rcConfig configFor(const NavBuildSettings& s, const Geometry& g) {
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(MAX_EDGE_LENGTH / cfg.cs);
    cfg.maxSimplificationError = MAX_SIMPLIFICATION_ERROR;
    cfg.minRegionArea = MIN_REGION_AREA;
    cfg.mergeRegionArea = MERGE_REGION_AREA;
    cfg.maxVertsPerPoly = MAX_VERTS_PER_POLY;
    cfg.detailSampleDist = cfg.cs * DETAIL_SAMPLE_CELLS;
    cfg.detailSampleMaxError = cfg.ch * DETAIL_SAMPLE_MAX_ERROR;
    rcCalcBounds(g.verts.data(), g.vertCount(), cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    return cfg;
}

// Voxelizes the level: walkable boxes as surfaces, obstacles as solid columns, then drops
// spans an agent cannot stand on.
NavStatus rasterize(rcContext& ctx, const rcConfig& cfg, const Geometry& g, const std::vector<NavBox>& boxes,
                    rcHeightfield& hf) {
    if (!rcCreateHeightfield(&ctx, hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail(NavResult::BuildFailed, "could not create the height field");
    // Only walkable boxes are rasterized as surfaces. Obstacles are filled in below as solid
    // columns: a rasterized box is hollow (a span at its bottom, another at its top), which
    // would leave walkable ground with headroom inside it.
    std::vector<int> walkTris;
    for (int i = 0; i < g.triCount(); ++i)
        if (g.walkable[static_cast<size_t>(i)])
            walkTris.insert(walkTris.end(), g.tris.begin() + i * 3L, g.tris.begin() + i * 3L + 3);
    const int nwalk = static_cast<int>(walkTris.size() / 3);
    std::vector<unsigned char> areas(static_cast<size_t>(nwalk), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), g.vertCount(), walkTris.data(),
                            nwalk, areas.data());
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), g.vertCount(), walkTris.data(), areas.data(), nwalk, hf,
                              cfg.walkableClimb))
        return fail(NavResult::BuildFailed, "could not rasterize the level geometry");
    // Added after the ground: a merged span keeps the area of its top, the obstacle's.
    for (const NavBox& b : boxes)
        if (!b.walkable && !addSolidColumns(&ctx, hf, cfg, b))
            return fail(NavResult::BuildFailed, "could not add an obstacle to the height field");
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, hf);
    return NavStatus::success();
}

// Keeps the agent's radius off walls and cuts the walkable area into simple regions.
NavStatus partition(rcContext& ctx, const rcConfig& cfg, rcHeightfield& hf, rcCompactHeightfield& chf) {
    bool done = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, hf, chf) &&
                rcErodeWalkableArea(&ctx, cfg.walkableRadius, chf) && rcBuildDistanceField(&ctx, chf) &&
                rcBuildRegions(&ctx, chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    return done ? NavStatus::success()
                : fail(NavResult::BuildFailed, "the mesh library could not partition the walkable area");
}

// Traces the regions' outlines and turns them into convex polygons with their detail.
NavStatus polygonize(rcContext& ctx, const rcConfig& cfg, rcCompactHeightfield& chf, rcContourSet& cset,
                     rcPolyMesh& pmesh, rcPolyMeshDetail& dmesh) {
    bool done =
        rcBuildContours(&ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, cset) &&
        rcBuildPolyMesh(&ctx, cset, cfg.maxVertsPerPoly, pmesh) &&
        rcBuildPolyMeshDetail(&ctx, pmesh, chf, cfg.detailSampleDist, cfg.detailSampleMaxError, dmesh);
    if (!done) return fail(NavResult::BuildFailed, "the mesh library could not build the navigation mesh");
    if (pmesh.npolys == 0)
        return fail(NavResult::BuildFailed, "nothing walkable is left after clearance for the agent");
    for (int i = 0; i < pmesh.npolys; ++i)
        pmesh.flags[i] = pmesh.areas[i] == RC_WALKABLE_AREA ? POLY_FLAG_WALK : 0;
    return NavStatus::success();
}

// The polygons in the query library's own tile format.
NavStatus detourData(const NavBuildSettings& s, const rcConfig& cfg, const rcPolyMesh& pmesh,
                     const rcPolyMeshDetail& dmesh, std::vector<unsigned char>& out) {
    dtNavMeshCreateParams params{};
    params.verts = pmesh.verts;
    params.vertCount = pmesh.nverts;
    params.polys = pmesh.polys;
    params.polyAreas = pmesh.areas;
    params.polyFlags = pmesh.flags;
    params.polyCount = pmesh.npolys;
    params.nvp = pmesh.nvp;
    params.detailMeshes = dmesh.meshes;
    params.detailVerts = dmesh.verts;
    params.detailVertsCount = dmesh.nverts;
    params.detailTris = dmesh.tris;
    params.detailTriCount = dmesh.ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh.bmin);
    rcVcopy(params.bmax, pmesh.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return fail(NavResult::BuildFailed, "the navigation mesh data could not be made");
    out.assign(data, data + dataSize);
    dtFree(data);
    return NavStatus::success();
}

size_t align4(uint64_t bytes) {
    return static_cast<size_t>((bytes + 3) & ~uint64_t{3});
}

/// Detour takes a tile's counts and indices on trust: it lays its arrays out by the header's
/// counts and follows polygon vertices, neighbours, detail triangles and tree leaves without
/// a bound. Empty when all of them stay inside the bytes given, else what does not.
std::string tileProblem(const std::vector<unsigned char>& data) {
    dtMeshHeader h{};
    std::memcpy(&h, data.data(), sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "not a mesh of this format";
    if (h.x != 0 || h.y != 0 || h.layer != 0) return "not a single tile at the origin";
    // Larger counts cannot be ours: a polygon's vertex number is 16 bits wide.
    constexpr int MAX_COUNT = 1 << 24;
    for (int count : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                      h.detailTriCount, h.bvNodeCount, h.offMeshConCount})
        if (count < 0 || count > MAX_COUNT) return "a count in the header is out of range";
    const size_t expected =
        align4(sizeof(dtMeshHeader)) + align4(sizeof(float) * 3ULL * h.vertCount) +
        align4(sizeof(dtPoly) * uint64_t(h.polyCount)) + align4(sizeof(dtLink) * uint64_t(h.maxLinkCount)) +
        align4(sizeof(dtPolyDetail) * uint64_t(h.detailMeshCount)) +
        align4(sizeof(float) * 3ULL * h.detailVertCount) + align4(4ULL * h.detailTriCount) +
        align4(sizeof(dtBVNode) * uint64_t(h.bvNodeCount)) +
        align4(sizeof(dtOffMeshConnection) * uint64_t(h.offMeshConCount));
    if (expected != data.size()) return "the header's counts do not describe the bytes present";
    if (h.offMeshBase < 0 || h.offMeshBase > h.polyCount || h.offMeshConCount != h.polyCount - h.offMeshBase)
        return "the off-mesh links do not match the polygons";
    // The queries divide by the tile's width and depth and scale by the tree's quantization.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(h.bmin[i]) <= MAX_COORDINATE && std::fabs(h.bmax[i]) <= MAX_COORDINATE) ||
            h.bmin[i] > h.bmax[i] || (i != 1 && h.bmin[i] == h.bmax[i]))
            return "the bounds are not a finite box";
    if (!std::isfinite(h.bvQuantFactor) || h.bvQuantFactor <= 0.0f)
        return "the search tree's scale is not finite";

    // The arrays in Detour's order; the sizes above say each lies wholly inside the data.
    const unsigned char* at = data.data() + align4(sizeof(dtMeshHeader));
    auto next = [&at](uint64_t bytes) {
        const unsigned char* here = at;
        at += align4(bytes);
        return here;
    };
    const unsigned char* verts = next(sizeof(float) * 3ULL * h.vertCount);
    const unsigned char* polys = next(sizeof(dtPoly) * uint64_t(h.polyCount));
    next(sizeof(dtLink) * uint64_t(h.maxLinkCount));
    const unsigned char* details = next(sizeof(dtPolyDetail) * uint64_t(h.detailMeshCount));
    const unsigned char* detailVerts = next(sizeof(float) * 3ULL * h.detailVertCount);
    const unsigned char* tris = next(4ULL * h.detailTriCount);
    const unsigned char* nodes = next(sizeof(dtBVNode) * uint64_t(h.bvNodeCount));
    const unsigned char* links = next(sizeof(dtOffMeshConnection) * uint64_t(h.offMeshConCount));

    // Distances between points far outside the tile overflow, and the nearest-edge search
    // then finds no edge at all; every point stays near the bounds.
    auto nearBounds = [&h](const unsigned char* points, int count) {
        for (int v = 0; v < count; ++v) {
            float p[3];
            std::memcpy(p, points + sizeof p * size_t(v), sizeof p);
            for (int i = 0; i < 3; ++i) {
                const float slack = 1.0f + (h.bmax[i] - h.bmin[i]);
                if (!(p[i] >= h.bmin[i] - slack && p[i] <= h.bmax[i] + slack)) return false;
            }
        }
        return true;
    };
    if (!nearBounds(verts, h.vertCount) || !nearBounds(detailVerts, h.detailVertCount))
        return "a vertex lies outside the bounds";
    for (int p = 0; p < h.polyCount; ++p) {
        dtPoly poly{};
        std::memcpy(&poly, polys + sizeof(dtPoly) * size_t(p), sizeof poly);
        const bool offMesh = p >= h.offMeshBase;
        if (poly.getType() != (offMesh ? DT_POLYTYPE_OFFMESH_CONNECTION : DT_POLYTYPE_GROUND))
            return "a polygon has the wrong type";
        if (offMesh ? poly.vertCount != 2 : (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON))
            return "a polygon has a wrong number of corners";
        for (int v = 0; v < poly.vertCount; ++v) {
            if (poly.verts[v] >= h.vertCount) return "a polygon names a vertex that is not there";
            const unsigned short nei = poly.neis[v];
            if (!(nei & DT_EXT_LINK) && nei != 0 && nei - 1 >= h.polyCount)
                return "a polygon names a neighbour that is not there";
        }
        if (offMesh) continue;
        if (p >= h.detailMeshCount) return "a polygon has no detail mesh";
        dtPolyDetail detail{};
        std::memcpy(&detail, details + sizeof(dtPolyDetail) * size_t(p), sizeof detail);
        if (uint64_t{detail.vertBase} + detail.vertCount > uint64_t(h.detailVertCount) ||
            uint64_t{detail.triBase} + detail.triCount > uint64_t(h.detailTriCount))
            return "a detail mesh lies outside its arrays";
        // A point beside the polygon is moved to the nearest edge of its outline; without
        // one, the library's search comes back empty-handed and reads through a null pointer.
        bool outlined = false;
        for (unsigned t = 0; t < detail.triCount; ++t) {
            const unsigned char* tri = tris + 4 * (size_t{detail.triBase} + t);
            for (int k = 0; k < 3; ++k) {
                if (tri[k] >= poly.vertCount + detail.vertCount)
                    return "a detail triangle names a missing vertex";
                outlined = outlined || (dtGetDetailTriEdgeFlags(tri[3], k) & DT_DETAIL_EDGE_BOUNDARY) != 0;
            }
        }
        if (!outlined) return "a detail mesh has no outline";
    }
    for (int n = 0; n < h.bvNodeCount; ++n) {
        dtBVNode node{};
        std::memcpy(&node, nodes + sizeof(dtBVNode) * size_t(n), sizeof node);
        if (node.i >= h.polyCount) return "the search tree names a polygon that is not there";
    }
    for (int c = 0; c < h.offMeshConCount; ++c) {
        dtOffMeshConnection link{};
        std::memcpy(&link, links + sizeof(dtOffMeshConnection) * size_t(c), sizeof link);
        if (link.poly >= h.polyCount) return "an off-mesh link names a polygon that is not there";
    }
    return {};
}

} // namespace

struct NavMesh::Impl {
    NavBuildSettings settings;
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    int polygons = 0;

    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(nav);
    }

    const dtMeshTile* tile() const { return nav->getTileAt(0, 0, 0); }

    // Finds the polygon nearest to p: first close by, then within the whole search radius,
    // so a far goal still lands on the mesh without every query paying for a wide search.
    dtPolyRef nearest(Vec3 p, float searchRadius, float* onMesh) const {
        const float pos[3] = {p.x, p.y, p.z};
        const float vertical = std::max(4.0f * settings.agentHeight, 2.0f);
        for (float r : {std::min(2.0f, searchRadius), searchRadius}) {
            const float ext[3] = {r, vertical + (r > 2.0f ? r : 0.0f), r};
            dtPolyRef ref = 0;
            if (dtStatusSucceed(query->findNearestPoly(pos, ext, &filter, &ref, onMesh)) && ref) return ref;
        }
        return 0;
    }
};

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
NavMesh::~NavMesh() = default;

std::unique_ptr<NavMesh> NavMesh::build(const std::vector<NavBox>& boxes, const NavBuildSettings& s,
                                        NavStatus& status) {
    if (std::none_of(boxes.begin(), boxes.end(), [](const NavBox& b) { return b.walkable; })) {
        status = fail(NavResult::BuildFailed, "no walkable ground in the level geometry");
        return nullptr;
    }
    if (!settingsValid(s)) {
        status = fail(NavResult::BuildFailed, "cell sizes and agent height must be positive");
        return nullptr;
    }
    const Geometry geometry = triangulate(boxes);
    const rcConfig cfg = configFor(s, geometry);
    if (!fits(cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2], s)) {
        status = fail(NavResult::BuildFailed, "level too large for the cell size");
        return nullptr;
    }

    NavLogContext ctx;
    Heightfield hf(rcAllocHeightfield());
    CompactHeightfield chf(rcAllocCompactHeightfield());
    ContourSet cset(rcAllocContourSet());
    PolyMesh pmesh(rcAllocPolyMesh());
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!hf.p || !chf.p || !cset.p || !pmesh.p || !dmesh.p) {
        status = fail(NavResult::BuildFailed, "out of memory for the navigation build");
        return nullptr;
    }
    std::vector<unsigned char> data;
    status = rasterize(ctx, cfg, geometry, boxes, *hf);
    if (status.ok()) status = partition(ctx, cfg, *hf, *chf);
    if (status.ok()) status = polygonize(ctx, cfg, *chf, *cset, *pmesh, *dmesh);
    if (status.ok()) status = detourData(s, cfg, *pmesh, *dmesh, data);
    if (!status.ok()) return nullptr;
    return fromData(data, s, status);
}

bool NavMesh::fits(double width, double depth, const NavBuildSettings& s) {
    if (!(width >= 0.0 && depth >= 0.0 && s.cellSize > 0.0f)) return false;
    // Rounded as the grid's own size is, so a level passes here exactly when its build can.
    const double cells = std::floor(width / s.cellSize + 0.5) * std::floor(depth / s.cellSize + 0.5);
    return cells <= static_cast<double>(MAX_GRID_CELLS);
}

double NavMesh::largestSquare(const NavBuildSettings& s) {
    return std::sqrt(static_cast<double>(MAX_GRID_CELLS)) * s.cellSize;
}

long long NavMesh::maxGridCells() {
    return MAX_GRID_CELLS;
}

std::unique_ptr<NavMesh> NavMesh::fromData(const std::vector<unsigned char>& data, const NavBuildSettings& s,
                                           NavStatus& status) {
    status = NavStatus::success();
    if (data.size() < sizeof(dtMeshHeader) || data.size() > static_cast<size_t>(INT_MAX)) {
        status = fail(NavResult::BuildFailed, "the navigation mesh data is truncated");
        return nullptr;
    }
    if (const std::string problem = tileProblem(data); !problem.empty()) {
        status = fail(NavResult::BuildFailed, "the navigation mesh data is inconsistent: " + problem);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->settings = s;
    impl->nav = dtAllocNavMesh();
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
    if (!impl->nav || !copy) {
        dtFree(copy);
        status = fail(NavResult::BuildFailed, "out of memory for the navigation mesh");
        return nullptr;
    }
    std::memcpy(copy, data.data(), data.size());
    if (dtStatusFailed(impl->nav->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
        // On failure the mesh has not taken the data.
        dtFree(copy);
        status = fail(NavResult::BuildFailed, "the navigation mesh could not be initialised");
        return nullptr;
    }
    impl->query = dtAllocNavMeshQuery();
    if (!impl->query || dtStatusFailed(impl->query->init(impl->nav, MAX_QUERY_NODES))) {
        status = fail(NavResult::BuildFailed, "the navigation query could not be initialised");
        return nullptr;
    }
    impl->filter.setIncludeFlags(POLY_FLAG_WALK);
    impl->filter.setExcludeFlags(0);
    const dtMeshHeader& header = *impl->tile()->header;
    rcVcopy(impl->bmin, header.bmin);
    rcVcopy(impl->bmax, header.bmax);
    impl->polygons = header.polyCount;
    return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

std::vector<unsigned char> NavMesh::data() const {
    const dtMeshTile* tile = m_impl->tile();
    return {tile->data, tile->data + tile->dataSize};
}

NavStatus NavMesh::nearestPoint(Vec3 p, Vec3& onMesh, float searchRadius) const {
    float out[3];
    if (!m_impl->nearest(p, std::max(searchRadius, 0.01f), out))
        return fail(NavResult::OutOfMesh, "no navigation mesh near the point");
    onMesh = {out[0], out[1], out[2]};
    return NavStatus::success();
}

NavStatus NavMesh::findPath(Vec3 start, Vec3 goal, std::vector<Vec3>& corners, bool* partial) const {
    corners.clear();
    if (partial) *partial = false;
    const float wide = 1000.0f;
    float startPos[3], goalPos[3];
    dtPolyRef startRef = m_impl->nearest(start, wide, startPos);
    if (!startRef) return fail(NavResult::OutOfMesh, "the start is off the navigation mesh");
    dtPolyRef goalRef = m_impl->nearest(goal, wide, goalPos);
    if (!goalRef) return fail(NavResult::OutOfMesh, "the goal is off the navigation mesh");

    dtPolyRef polys[MAX_PATH_POLYS];
    int npolys = 0;
    dtStatus st = m_impl->query->findPath(startRef, goalRef, startPos, goalPos, &m_impl->filter, polys,
                                          &npolys, MAX_PATH_POLYS);
    if (dtStatusFailed(st) || npolys == 0)
        return fail(NavResult::NoPath, "no path joins the start and the goal");

    float endPos[3];
    rcVcopy(endPos, goalPos);
    bool isPartial = polys[npolys - 1] != goalRef || dtStatusDetail(st, DT_PARTIAL_RESULT);
    if (isPartial) {
        // The goal lies on another island: head for the reachable point nearest to it.
        m_impl->query->closestPointOnPoly(polys[npolys - 1], goalPos, endPos, nullptr);
    }
    float straight[MAX_PATH_POLYS * 3];
    int nstraight = 0;
    st = m_impl->query->findStraightPath(startPos, endPos, polys, npolys, straight, nullptr, nullptr,
                                         &nstraight, MAX_PATH_POLYS);
    if (dtStatusFailed(st) || nstraight == 0)
        return fail(NavResult::NoPath, "no path joins the start and the goal");
    corners.reserve(static_cast<size_t>(nstraight) + 1);
    for (int i = 0; i < nstraight; ++i)
        corners.push_back({straight[i * 3L], straight[i * 3L + 1], straight[i * 3L + 2]});
    if (corners.size() == 1) corners.push_back(corners.front());
    if (partial) *partial = isPartial;
    return NavStatus::success();
}

size_t NavMesh::polygonCount() const {
    return static_cast<size_t>(m_impl->polygons);
}

std::vector<std::array<Vec3, 3>> NavMesh::triangles() const {
    std::vector<std::array<Vec3, 3>> out;
    const dtNavMesh& nav = *m_impl->nav;
    for (int ti = 0; ti < nav.getMaxTiles(); ++ti) {
        const dtMeshTile* tile = nav.getTile(ti);
        if (!tile || !tile->header) continue;
        for (int pi = 0; pi < tile->header->polyCount; ++pi) {
            const dtPoly& poly = tile->polys[pi];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            const dtPolyDetail& pd = tile->detailMeshes[pi];
            for (int j = 0; j < pd.triCount; ++j) {
                const unsigned char* t = &tile->detailTris[(pd.triBase + static_cast<size_t>(j)) * 4];
                std::array<Vec3, 3> tri;
                for (int k = 0; k < 3; ++k) {
                    const float* v =
                        t[k] < poly.vertCount
                            ? &tile->verts[static_cast<size_t>(poly.verts[t[k]]) * 3]
                            : &tile->detailVerts[(static_cast<size_t>(pd.vertBase) + t[k] - poly.vertCount) *
                                                 3];
                    tri[static_cast<size_t>(k)] = {v[0], v[1], v[2]};
                }
                out.push_back(tri);
            }
        }
    }
    return out;
}

Vec3 NavMesh::boundsMin() const {
    return {m_impl->bmin[0], m_impl->bmin[1], m_impl->bmin[2]};
}
Vec3 NavMesh::boundsMax() const {
    return {m_impl->bmax[0], m_impl->bmax[1], m_impl->bmax[2]};
}
const NavBuildSettings& NavMesh::settings() const {
    return m_impl->settings;
}

} // namespace ghost
