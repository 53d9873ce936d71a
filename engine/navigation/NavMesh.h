#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/navigation/NavStatus.h"

namespace ghost {

/// One box of level geometry: centre and full size in metres, turned by yaw degrees about
/// the vertical axis. The top of a walkable box is ground; an obstacle box blocks the ground
/// it stands on and its top is never walkable.
struct NavBox {
    Vec3 center;
    Vec3 size = Vec3::one();
    float yawDegrees = 0.0f;
    bool walkable = true;
};

/// How the mesh is made. A build refuses (with a status) cell sizes or an agent height that are
/// not positive and a negative agent radius; the climb and the slope are taken as given.
struct NavBuildSettings {
    float cellSize = 0.1f;      ///< horizontal voxel size [Units: m] [Limit: > 0]
    float cellHeight = 0.05f;   ///< vertical voxel size [Units: m] [Limit: > 0]
    float agentRadius = 0.3f;   ///< the mesh keeps this far from walls and obstacles [Units: m] [Limit: >= 0]
    float agentHeight = 1.0f;   ///< headroom an agent needs [Units: m] [Limit: > 0]
    float agentMaxClimb = 0.2f; ///< highest step an agent walks up [Units: m] [Limit: >= 0]
    float agentMaxSlope = 45.0f; ///< steepest ground still walkable [Units: degrees] [Limit: 0 to 90]
};

/// A navigation mesh and its queries, built from boxes. The only place that knows the
/// mesh library; its statuses become NavStatus here. A build touches nothing shared, so it
/// may run on any thread; queries are const and main thread only.
class NavMesh {
public:
    /// Raised whenever build() would make another mesh from the same boxes and settings, so
    /// meshes kept from an older build are not taken for current ones.
    static constexpr uint32_t BUILD_REVISION = 1;
    /// The flag of walkable polygons; the query filter passes only these.
    static constexpr unsigned short WALKABLE_FLAG = 1;

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// Null (and status set) when nothing walkable came out of the geometry.
    static std::unique_ptr<NavMesh> build(const std::vector<NavBox>& boxes, const NavBuildSettings& settings,
                                          NavStatus& status);
    /// Whether geometry spanning width by depth metres (x by z) fits the voxel grid a build
    /// allows at these settings; build() refuses anything larger.
    static bool fits(double width, double depth, const NavBuildSettings& settings);
    /// The side of the largest square that fits(). [Units: m]
    static double largestSquare(const NavBuildSettings& settings);
    /// Cells of the largest voxel grid a build allows. [Units: vx]
    static long long maxGridCells();

    /// A mesh from the bytes data() gave, built with settings. Null (and status set) when
    /// the mesh library refuses the bytes; it checks their layout, not their meaning.
    static std::unique_ptr<NavMesh> fromData(const std::vector<unsigned char>& data,
                                             const NavBuildSettings& settings, NavStatus& status);
    /// The built mesh in the mesh library's own format, to keep it and load it again.
    std::vector<unsigned char> data() const;

    /// The point on the mesh nearest to p; OutOfMesh when none lies within searchRadius
    /// metres horizontally (and, vertically, a few agent heights plus the search radius).
    NavStatus nearestPoint(Vec3 p, Vec3& onMesh, float searchRadius = 1000.0f) const;
    /// Corners of the shortest path from start to goal, both first placed on the mesh; the
    /// first corner is the start, the last the goal (or the reachable point nearest to it,
    /// with partial set, when the goal lies on another island).
    NavStatus findPath(Vec3 start, Vec3 goal, std::vector<Vec3>& corners, bool* partial = nullptr) const;

    size_t polygonCount() const;
    /// Triangles of the detail mesh, for drawing the mesh.
    std::vector<std::array<Vec3, 3>> triangles() const;
    /// World bounds of the walkable area.
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;
    const NavBuildSettings& settings() const;

private:
    struct Impl;
    explicit NavMesh(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace ghost
