#include "engine/navigation/NavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

// The mesh as the query library holds it: loading its bytes and the queries of agents.

namespace ghost {

namespace {

/// Polygons a path may cross. [Limit: > 0] [Units: polygons] More than the largest level
/// has, so a path is never cut short by the corridor.
constexpr int MAX_PATH_POLYS = 512;
/// Search nodes of a path query. [Limit: > 0, <= 65535] [Units: nodes] A path search
/// visits each polygon at most once; this covers MAX_PATH_POLYS several times over.
constexpr int MAX_QUERY_NODES = 4096;
/// Largest coordinate a loaded mesh may hold. [Limit: > 0] [Units: m] Far beyond any level
/// the build allows, near enough that distances between points stay finite.
constexpr float MAX_COORDINATE = 1.0e6f;

NavStatus fail(NavResult result, const std::string& message) {
    return NavStatus::failure(result, message);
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
    impl->filter.setIncludeFlags(WALKABLE_FLAG);
    impl->filter.setExcludeFlags(0);
    const dtMeshHeader& header = *impl->tile()->header;
    dtVcopy(impl->bmin, header.bmin);
    dtVcopy(impl->bmax, header.bmax);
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
    dtVcopy(endPos, goalPos);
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
