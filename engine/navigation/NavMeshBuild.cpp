#include "engine/navigation/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Log.h"

// The mesh made from the level's boxes, through the voxel pipeline of the mesh library.

namespace ghost {

namespace {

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
        pmesh.flags[i] = pmesh.areas[i] == RC_WALKABLE_AREA ? NavMesh::WALKABLE_FLAG : 0;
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

} // namespace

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

} // namespace ghost
