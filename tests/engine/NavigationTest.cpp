/*
 * Checks that agents find and walk paths over a mesh built from box colliders, and that such
 * meshes are stored and reloaded correctly. Most tests share one scene: a surface gathers the
 * boxes, builds or loads a mesh, and the NavigationSystem gives it to the agent. A mesh has to be
 * built or requested before an agent can plan, and frames have to be stepped before it moves. The
 * cache tests compare a process-wide build count before and after a call, which tells a real build
 * from a load out of memory or a file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

/// Returns process-wide state to its start before the engine of a test is made.
struct FreshProcess {
    FreshProcess() { testing::resetProcessState(); }
};

// Height is left out, because the agent stands on the mesh surface, which may lie slightly off the
// ground's exact height.
float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// A 20 x 20 m ground with a wall across its middle: 2 m thick along x, 12 m long along z,
/// 2 m high. Going from x = -6 to x = +6 means walking round one of its ends.
class NavigationTest : public ::testing::Test {
protected:
    // The ground is 1 m thick with its centre at y = -0.5, so its top lies at y = 0 and it reaches
    // from -10 to 10 in x and z. The wall stands on it from y = 0 to 2. Its NavMeshObstacle makes
    // its box block the way instead of offering a floor on top.
    NavigationTest() {
        Engine& e = h.engine();
        GameObject& ground = e.createObject("ground");
        ground.transform().setPosition({0.0f, -0.5f, 0.0f});
        // Boxes start as triggers, and triggers are left out of the mesh, so solid ground has to
        // switch that off.
        ground.addComponent<BoxCollider>(Vec3{20.0f, 1.0f, 20.0f}).setTrigger(false);
        wall = &e.createObject("wall");
        wall->transform().setPosition({0.0f, 1.0f, 0.0f});
        wall->addComponent<BoxCollider>(Vec3{2.0f, 2.0f, 12.0f}).setTrigger(false);
        wall->addComponent<NavMeshObstacle>();
        GameObject& coin = e.createObject("coin");
        coin.transform().setPosition({-6.0f, 0.5f, 5.0f});
        coin.addComponent<BoxCollider>(Vec3{3.0f, 3.0f, 3.0f}); // a trigger: not level geometry

        surface = &e.createObject("surface").addComponent<NavMeshSurface>();
        ghostObj = &e.createObject("ghost");
        ghostObj->transform().setPosition({-6.0f, 0.0f, 0.0f});
        agent = &ghostObj->addComponent<NavMeshAgent>();
        agent->setSpeed(4.0f);
        agent->setStoppingDistance(0.5f);
    }

    // These are half the wall's width and length, so x = 0.9, z = 5 is inside and x = 1, z = 0 is
    // not. The check ignores height and holds only while the wall stands at its starting place.
    bool insideWall(Vec3 p) const { return std::fabs(p.x) < 1.0f && std::fabs(p.z) < 6.0f; }

    // Members are constructed in the order they are declared, so this has to stay ahead of the
    // engine for the reset to come first.
    FreshProcess fresh;
    testing::HeadlessEngine h;
    GameObject* wall = nullptr;
    NavMeshSurface* surface = nullptr;
    GameObject* ghostObj = nullptr;
    NavMeshAgent* agent = nullptr;
};

TEST_F(NavigationTest, AgentWalksRoundTheObstacleAndStopsWithinTheStoppingDistance) {
    ASSERT_TRUE(surface->buildNavMesh().ok());
    const Vec3 goal{6.0f, 0.0f, 0.0f};
    ASSERT_TRUE(agent->setDestination(goal));
    std::vector<Vec3> corners = agent->pathCorners();
    // Start, goal and at least one bend make three corners. At least one corner must then lie at
    // or beyond z = 6 or -6, where the wall ends.
    ASSERT_GE(corners.size(), 3u) << "a straight line would cross the wall";
    bool roundAnEnd = false;
    for (const Vec3& c : corners)
        roundAnEnd = roundAnEnd || std::fabs(c.z) >= 6.0f;
    EXPECT_TRUE(roundAnEnd);
    // The straight line from x = -6 to x = 6 is 12 m, so a way round must be longer.
    EXPECT_GT(agent->remainingDistance(), 12.0f);

    bool enteredWall = false;
    bool faced = false;
    ASSERT_TRUE(h.stepUntil(
        [&] {
            Vec3 p = ghostObj->transform().position();
            enteredWall = enteredWall || insideWall(p);
            Vec3 v = agent->velocity();
            // The speed check avoids dividing by nearly nothing while the agent stands. The
            // quotient is the cosine between facing and movement, and 0.99 allows about 8 degrees.
            // One such frame is enough, since the agent may still be turning in others.
            if (v.length() > 0.1f) {
                Vec3 f = ghostObj->transform().forward();
                faced = faced || (f.x * v.x + f.z * v.z) / v.length() > 0.99f;
            }
            // Arrival drops the path, which ends the wait. The limit of 1200 frames makes an agent
            // that never arrives fail the test instead of hanging it.
            return !agent->hasPath();
        },
        60 * 20));
    EXPECT_FALSE(enteredWall);
    EXPECT_TRUE(faced) << "the agent turns towards where it goes";
    float left = flatDistance(ghostObj->transform().position(), goal);
    EXPECT_LE(left, 0.5f + 1e-3f);
    EXPECT_GT(left, 0.4f) << "stops at the stopping distance, not on the goal";
    // Arriving also has to agree with the agent's own destination, which may differ slightly from
    // the goal asked for.
    EXPECT_LE(Vec3::distance(agent->destination(), ghostObj->transform().position()),
              agent->stoppingDistance() + 1e-3f);
    EXPECT_TRUE(agent->pathCorners().empty());
    EXPECT_FLOAT_EQ(agent->remainingDistance(), 0.0f);

    // Without a path the agent must not creep on over the last half metre.
    h.step(10);
    EXPECT_NEAR(flatDistance(ghostObj->transform().position(), goal), left, 1e-5f) << "stands once arrived";
}

TEST_F(NavigationTest, GoalsOffTheMeshGoToTheNearestPointOnIt) {
    ASSERT_TRUE(surface->buildNavMesh().ok());
    struct Case {
        const char* what;
        Vec3 goal;
    };
    // The ground ends at x = 10, so the first goal lies 20 m outside. The second lies over the
    // wall, slightly towards its +x side.
    const Case cases[] = {{"beside the ground", {30.0f, 0.0f, 0.0f}},
                          {"on the wall's top", {0.3f, 2.0f, 0.0f}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(agent->setDestination(c.goal)) << c.what;
        Vec3 d = agent->destination();
        EXPECT_NEAR(d.y, 0.0f, 0.15f) << c.what << ": on the ground, the wall's top is no island";
        EXPECT_FALSE(insideWall(d)) << c.what;
        EXPECT_LE(std::fabs(d.x), 10.0f) << c.what;
        EXPECT_LE(std::fabs(d.z), 10.0f) << c.what;
    }
    // This reads the destination left by the last case, so the wall's top has to stay last in the
    // list. From x = 0.3 the nearer face is at x = 1, and the mesh begins about an agent's radius
    // beyond it.
    EXPECT_NEAR(agent->destination().x, 1.3f, 0.2f) << "the wall's top maps to its nearer side";

    Vec3 onMesh;
    ASSERT_TRUE(surface->navMesh()->nearestPoint({0.0f, 2.0f, 0.0f}, onMesh).ok());
    // From x = 0 both faces are equally near, so either side is accepted. The 0.15 allows for the
    // mesh edge not falling exactly one radius from the wall.
    EXPECT_GE(std::fabs(onMesh.x), 1.0f + surface->settings().agentRadius - 0.15f)
        << "kept clear of the wall";
    // The last argument limits the search to 5 m, while the ground is about 490 m away.
    EXPECT_EQ(surface->navMesh()->nearestPoint({500.0f, 0.0f, 0.0f}, onMesh, 5.0f).result,
              NavResult::OutOfMesh);
}

TEST_F(NavigationTest, StoppedAgentKeepsItsPathAndMovesOnWhenReleased) {
    ASSERT_TRUE(surface->buildNavMesh().ok());
    // This goal lies on the agent's own side of the wall, so the way is a straight 8 m and ten
    // frames leave most of it to go.
    ASSERT_TRUE(agent->setDestination({-6.0f, 0.0f, 8.0f}));
    h.step(10);
    agent->stop();
    Vec3 held = ghostObj->transform().position();
    float remaining = agent->remainingDistance();
    h.step(30);
    // The position is compared exactly: a stopped agent may not drift at all, although its path
    // and remaining distance stay.
    EXPECT_EQ(ghostObj->transform().position(), held);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_FLOAT_EQ(agent->velocity().length(), 0.0f);
    EXPECT_FLOAT_EQ(agent->remainingDistance(), remaining);

    agent->release();
    EXPECT_FALSE(agent->isStopped());
    ASSERT_TRUE(h.stepUntil([&] { return !agent->hasPath(); }, 600));
    EXPECT_LE(flatDistance(ghostObj->transform().position(), {-6.0f, 0.0f, 8.0f}), 0.5f + 1e-3f);

    // A stopped agent given a new goal plans it but waits to be released.
    agent->stop();
    ASSERT_TRUE(agent->setDestination({-6.0f, 0.0f, 0.0f}));
    held = ghostObj->transform().position();
    h.step(5);
    EXPECT_EQ(ghostObj->transform().position(), held);
}

TEST_F(NavigationTest, GoalOnAnotherIslandGivesAPartialPathToTheNearestReachablePoint) {
    GameObject& island = h.engine().createObject("island");
    // The island reaches from x = 13 to 19 and the ground ends at x = 10, which leaves a gap of 3
    // m that cannot be walked.
    island.transform().setPosition({16.0f, -0.5f, 0.0f});
    island.addComponent<BoxCollider>(Vec3{6.0f, 1.0f, 6.0f}).setTrigger(false);
    ASSERT_TRUE(surface->buildNavMesh().ok());
    ASSERT_TRUE(agent->setDestination({16.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(agent->pathPartial());
    // The agent is sent to the ground's edge facing the island, just short of x = 10 because the
    // mesh keeps clear of the border.
    EXPECT_LT(agent->destination().x, 10.0f);
    EXPECT_GT(agent->destination().x, 8.0f);
}

TEST_F(NavigationTest, WithoutAMeshAgentsRefuseWithAReason) {
    // No mesh has been built yet. The refusal is given in three ways: the return value, the status
    // and a log line naming the object.
    EXPECT_FALSE(agent->setDestination({6.0f, 0.0f, 0.0f}));
    EXPECT_EQ(agent->status().result, NavResult::NoMesh);
    EXPECT_TRUE(h.log().contains("navigation: no path for ghost"));
    EXPECT_FALSE(agent->warp({0.0f, 0.0f, 0.0f}));

    // Geometry with nothing walkable fails to build and leaves no mesh behind.
    ASSERT_TRUE(surface->buildNavMesh().ok());
    // A good mesh is in force at this point. Turning the remaining boxes into obstacles takes away
    // the last floor, so the failing build also has to remove the earlier mesh.
    for (auto* box : h.engine().findComponents<BoxCollider>())
        if (!box->gameObject().getComponent<NavMeshObstacle>())
            box->gameObject().addComponent<NavMeshObstacle>();
    EXPECT_EQ(surface->buildNavMesh().result, NavResult::BuildFailed);
    EXPECT_EQ(NavigationSystem::of(h.engine()).mesh(), nullptr);
    EXPECT_TRUE(h.log().contains("navigation: mesh not built"));
    EXPECT_FALSE(agent->setDestination({6.0f, 0.0f, 0.0f}));
}

TEST_F(NavigationTest, WarpPlacesTheAgentOnTheMeshAndDropsItsPath) {
    ASSERT_TRUE(surface->buildNavMesh().ok());
    ASSERT_TRUE(agent->setDestination({6.0f, 0.0f, 0.0f}));
    // The point lies 3 m above the ground and is brought down to the mesh, so y ends near 0 while
    // x and z stay.
    ASSERT_TRUE(agent->warp({5.0f, 3.0f, -8.0f}));
    EXPECT_FALSE(agent->hasPath());
    Vec3 p = ghostObj->transform().position();
    EXPECT_NEAR(p.x, 5.0f, 0.1f);
    EXPECT_NEAR(p.y, 0.0f, 0.15f);
    EXPECT_NEAR(p.z, -8.0f, 0.1f);
    EXPECT_EQ(agent->destination(), p) << "a warped agent has arrived where it stands";
}

TEST_F(NavigationTest, SurfaceGathersSolidBoxesOfTheSceneOrOnlyItsOwn) {
    std::vector<NavBox> all = surface->collectGeometry();
    // The scene has three boxes. The ground and the wall are gathered, and the wall is the one
    // marked as not walkable.
    ASSERT_EQ(all.size(), 2u) << "the trigger coin is no geometry";
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const NavBox& b) { return !b.walkable; }), 1);

    // The surface has no children yet, so nothing is gathered until the wall is put under it. That
    // changes its parent but must not move it, so its centre stays at y = 1.
    surface->setCollectChildrenOnly(true);
    EXPECT_TRUE(surface->collectGeometry().empty());
    wall->setParent(&surface->gameObject());
    std::vector<NavBox> own = surface->collectGeometry();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(own[0].walkable);
    EXPECT_NEAR(own[0].center.y, 1.0f, 1e-5f) << "world placement kept";
}

TEST_F(NavigationTest, SurfaceDestroyedOrSceneLeftDropsTheMesh) {
    ASSERT_TRUE(surface->buildNavMesh().ok());
    EXPECT_NE(NavigationSystem::of(h.engine()).mesh(), nullptr);
    EXPECT_GT(surface->navMesh()->polygonCount(), 0u);
    EXPECT_FALSE(surface->navMesh()->triangles().empty());
    // A frame is stepped after the destroy before the system is asked, and by then it must have
    // let go of the surface's mesh.
    h.engine().destroy(surface->gameObject());
    h.step();
    EXPECT_EQ(NavigationSystem::of(h.engine()).mesh(), nullptr);
}

std::vector<Vec3> pathAcross(const NavMesh& mesh) {
    std::vector<Vec3> corners;
    // An ASSERT cannot be used in a function that returns a value, so a failed search is recorded
    // here and the caller goes on with whatever corners there are.
    EXPECT_TRUE(mesh.findPath({-6.0f, 0.0f, 0.0f}, {6.0f, 0.0f, 0.0f}, corners).ok());
    return corners;
}

TEST_F(NavigationTest, LevelMeshIsBuiltOnceThenLoadedFromTheDataFolderWithTheSamePaths) {
    // The file name follows from the boxes and settings, so it can be worked out before a mesh
    // exists. It has to be taken before the wall is moved below.
    const std::filesystem::path file =
        NavMeshCache(h.dataDir() / "navmesh").fileFor(surface->collectGeometry(), surface->settings());
    // The count covers the whole process, so it is compared with a starting value rather than with
    // fixed numbers.
    const size_t builds = NavMeshCache::buildCount();
    ASSERT_TRUE(surface->buildNavMesh().ok());
    EXPECT_EQ(NavMeshCache::buildCount(), builds + 1);
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::vector<Vec3> built = pathAcross(*surface->navMesh());

    ASSERT_TRUE(surface->buildNavMesh().ok()) << "from memory";
    // Without this the next build would be answered from memory and the file would not be read.
    // The corners must then match exactly, not just nearly.
    NavMeshCache::clearMemory();
    ASSERT_TRUE(surface->buildNavMesh().ok()) << "from the file";
    EXPECT_EQ(NavMeshCache::buildCount(), builds + 1);
    EXPECT_EQ(pathAcross(*surface->navMesh()), built);

    // Other geometry is another mesh, never the kept one.
    wall->transform().setPosition({3.0f, 1.0f, 0.0f});
    ASSERT_TRUE(surface->buildNavMesh().ok());
    EXPECT_EQ(NavMeshCache::buildCount(), builds + 2);
    EXPECT_NE(pathAcross(*surface->navMesh()), built);
}

TEST_F(NavigationTest, MeshBuiltInTheBackgroundIsTheSameMeshAndTheFirstQueryWaitsForIt) {
    ASSERT_TRUE(surface->buildNavMesh().ok());
    const std::vector<Vec3> built = pathAcross(*surface->navMesh());
    // Both the memory and the folder are emptied, so the background call has nothing to load and
    // must build.
    NavMeshCache::clearMemory();
    std::filesystem::remove_all(h.dataDir() / "navmesh");

    auto& navigation = NavigationSystem::of(h.engine());
    const size_t builds = NavMeshCache::buildCount();
    surface->buildNavMeshInBackground();
    // The count is expected to have risen when the call returns, before anything has waited for
    // the mesh.
    EXPECT_EQ(NavMeshCache::buildCount(), builds + 1);
    // A query at once, before any frame, already finds the mesh: it waits for the build.
    ASSERT_TRUE(agent->setDestination({6.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(navigation.meshPending());
    EXPECT_EQ(pathAcross(*navigation.mesh()), built);
    // Surface and system must share one mesh object, not two equal ones.
    EXPECT_EQ(surface->navMesh(), navigation.meshShared());
    EXPECT_TRUE(std::filesystem::exists(
        NavMeshCache(h.dataDir() / "navmesh").fileFor(surface->collectGeometry(), surface->settings())));

    // Kept now: taken at once, with no build.
    surface->buildNavMeshInBackground();
    EXPECT_FALSE(navigation.meshPending());
    EXPECT_EQ(NavMeshCache::buildCount(), builds + 1);
}

TEST_F(NavigationTest, BackgroundBuildEndsInFramesOrWithItsSurfaceOrInAFailure) {
    auto& navigation = NavigationSystem::of(h.engine());
    surface->buildNavMeshInBackground();
    // The build takes an unknown number of frames, so the loop waits for the owner to clear and
    // gives up after 2000.
    for (int i = 0; i < 2000 && navigation.pendingOwner() != nullptr; ++i)
        h.step();
    EXPECT_EQ(navigation.pendingOwner(), nullptr) << "frames take the mesh once it is built";
    EXPECT_NE(surface->navMesh(), nullptr);

    // Left while building: nothing of the build stays in force.
    NavMeshCache::clearMemory();
    wall->transform().setPosition({3.0f, 1.0f, 0.0f});
    surface->buildNavMeshInBackground();
    h.engine().destroy(surface->gameObject());
    h.step();
    EXPECT_EQ(navigation.mesh(), nullptr);
}

TEST(NavigationBackground, GeometryWithNoMeshLeavesNoneAndAgentsSayNoMesh) {
    FreshProcess fresh;
    testing::HeadlessEngine h;
    Engine& e = h.engine();
    GameObject& block = e.createObject("block");
    // The block is the sole solid box and also an obstacle, so the background build has no floor
    // to work with.
    block.addComponent<BoxCollider>(Vec3{4.0f, 1.0f, 4.0f}).setTrigger(false);
    block.addComponent<NavMeshObstacle>();
    auto& surface = e.createObject("surface").addComponent<NavMeshSurface>();
    auto& agent = e.createObject("ghost").addComponent<NavMeshAgent>();
    surface.buildNavMeshInBackground();
    // No frame has been stepped, so the query itself meets the outcome of the background build and
    // must report that there is no mesh.
    EXPECT_FALSE(agent.setDestination({1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(agent.status().result, NavResult::NoMesh);
    EXPECT_EQ(surface.navMesh(), nullptr);
}

// The result has to equal the checksum that the cache stores, or edited files would be refused for
// that instead of for their layout. Reading unsigned bytes keeps values above 127 from being
// sign-extended, and the product wraps at 64 bits.
uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

/// A kept mesh file whose mesh bytes were changed by edit, with its size and checksum made to
/// match, so only the mesh library's own layout can tell.
std::string withMeshEdited(const std::string& file, const std::function<void(std::string&)>& edit) {
    // The key's length is stored after the first 8 bytes. It is copied out with memcpy because the
    // text buffer promises no alignment for a 32-bit value.
    uint32_t keySize = 0;
    std::memcpy(&keySize, file.data() + 8, sizeof keySize);
    // The 16 bytes after the key are the mesh size and the checksum, 8 bytes each. With a key of
    // 50 bytes the mesh would start at 8 + 4 + 50 + 16 = 78.
    const size_t dataAt = 8 + 4 + keySize + 16;
    std::string mesh = file.substr(dataAt);
    edit(mesh);
    std::string out = file.substr(0, 8 + 4 + keySize);
    // Both values are taken after the edit and written in the order size, then checksum, with the
    // first part and the key left as they were.
    const uint64_t size = mesh.size(), checksum = fnv1a(mesh);
    out.append(reinterpret_cast<const char*>(&size), sizeof size);
    out.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
    return out + mesh;
}

/// Fields of the mesh library's tile header (format version 7), by byte offset.
constexpr size_t POLY_COUNT_AT = 24, VERT_COUNT_AT = 28, LINK_COUNT_AT = 32, DETAIL_MESH_COUNT_AT = 36,
                 DETAIL_VERT_COUNT_AT = 40, DETAIL_TRI_COUNT_AT = 44;
// Sizes of the header and of one record, used to step over whole sections. The order is header,
// vertices, polygons, links, detail meshes, detail vertices and detail triangles.
constexpr size_t HEADER_BYTES = 100, POLY_BYTES = 32, LINK_BYTES = 12;

int32_t field(const std::string& mesh, size_t at) {
    int32_t value = 0;
    std::memcpy(&value, mesh.data() + at, sizeof value);
    return value;
}

// Changes one count in the header and leaves the records alone, so the count no longer fits what
// follows it.
void addTo(std::string& mesh, size_t at, int32_t delta) {
    int32_t value = 0;
    std::memcpy(&value, mesh.data() + at, sizeof value);
    value += delta;
    std::memcpy(mesh.data() + at, &value, sizeof value);
}

TEST_F(NavigationTest, UnusableKeptMeshIsOneWarningAndARebuildThatReplacesIt) {
    ASSERT_TRUE(surface->buildNavMesh().ok());
    const std::vector<Vec3> built = pathAcross(*surface->navMesh());
    const std::filesystem::path file =
        NavMeshCache(h.dataDir() / "navmesh").fileFor(surface->collectGeometry(), surface->settings());
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The edits below touch byte 20 and the 40th byte from the end, so a file that is too short
    // must end the test here.
    ASSERT_GT(good.size(), 200u);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    // The byte lies in the mesh, and the checksum is not made anew, so it no longer matches.
    flipped[flipped.size() - 40] = static_cast<char>(flipped[flipped.size() - 40] ^ 0x5A);
    std::string otherKey = good;
    // The key begins at byte 12, so this alters the key and leaves the mesh intact: the file now
    // claims to belong to other boxes or settings.
    otherKey[20] = static_cast<char>(otherKey[20] ^ 0x01);
    const std::string morePolygons =
        withMeshEdited(good, [](std::string& mesh) { addTo(mesh, POLY_COUNT_AT, 40); });
    const std::string fewerVertices =
        withMeshEdited(good, [](std::string& mesh) { addTo(mesh, VERT_COUNT_AT, -1); });
    // Three more detail vertices and nine fewer triangle bytes: the same size, yet polygons
    // now name triangles past the end.
    const std::string sameSizeOtherCounts = withMeshEdited(good, [](std::string& mesh) {
        // A detail vertex takes 12 bytes and a detail triangle 4, so 3 x 12 = 36 bytes are gained
        // and 9 x 4 = 36 lost. A check of the total size alone would not notice.
        addTo(mesh, DETAIL_VERT_COUNT_AT, 3);
        addTo(mesh, DETAIL_TRI_COUNT_AT, -9);
    });
    const std::string vertexPastTheEnd = withMeshEdited(good, [](std::string& mesh) {
        // Polygons follow the vertices of 12 bytes each, and a polygon's corner indices start 4
        // bytes into its record. With 10 vertices that is 100 + 120 + 4 = 224. The index written
        // there, 32752, lies far beyond the vertices.
        const size_t firstCorner = HEADER_BYTES + 12 * static_cast<size_t>(field(mesh, VERT_COUNT_AT)) + 4;
        const uint16_t far = 0x7FF0;
        std::memcpy(mesh.data() + firstCorner, &far, sizeof far);
    });
    const std::string detailsWithoutOutline = withMeshEdited(good, [](std::string& mesh) {
        // This adds up the sections before the detail meshes, using the counts stored in the
        // header, so it works for whatever size the mesh has.
        const size_t details = HEADER_BYTES + 12 * static_cast<size_t>(field(mesh, VERT_COUNT_AT)) +
                               POLY_BYTES * static_cast<size_t>(field(mesh, POLY_COUNT_AT)) +
                               LINK_BYTES * static_cast<size_t>(field(mesh, LINK_COUNT_AT));
        const size_t triangles = details + 12 * static_cast<size_t>(field(mesh, DETAIL_MESH_COUNT_AT)) +
                                 12 * static_cast<size_t>(field(mesh, DETAIL_VERT_COUNT_AT));
        // A triangle is three corner indices and a fourth byte of edge flags. That fourth byte is
        // the one cleared, so the sizes and counts still agree.
        for (int t = 0; t < field(mesh, DETAIL_TRI_COUNT_AT); ++t)
            mesh[triangles + 4 * static_cast<size_t>(t) + 3] = 0; // no edge on a polygon's border
    });
    // The first six cases damage the file without renewing its size and checksum. The last five
    // carry matching ones, so they have to be caught by looking into the mesh itself.
    const Case cases[] = {{"empty", ""},
                          {"not ours", "{\"mesh\": true}"},
                          {"truncated", good.substr(0, good.size() / 2)},
                          {"a byte flipped in the mesh", flipped},
                          {"made from other geometry", otherKey},
                          {"longer than written", good + "tail"},
                          {"more polygons counted than present", morePolygons},
                          {"fewer vertices counted than present", fewerVertices},
                          {"counts traded at the same size", sameSizeOtherCounts},
                          {"a corner past the vertices", vertexPastTheEnd},
                          {"detail triangles without the polygons' outline", detailsWithoutOutline}};
    for (const Case& c : cases) {
        {
            // The block closes the stream, so the bytes are on disk before the build reads the
            // file.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        // A mesh still in memory would hide the damaged file. The log is cleared too, so that the
        // count of one belongs to this case.
        NavMeshCache::clearMemory();
        h.log().clear();
        const size_t builds = NavMeshCache::buildCount();
        ASSERT_TRUE(surface->buildNavMesh().ok()) << c.what;
        EXPECT_EQ(h.log().count("navigation: cached mesh"), 1u) << c.what;
        EXPECT_EQ(NavMeshCache::buildCount(), builds + 1) << c.what;
        EXPECT_EQ(pathAcross(*surface->navMesh()), built) << c.what;

        // A second load with empty memory shows what is now on disk: if the damaged file were
        // still there, the build count would rise again.
        NavMeshCache::clearMemory();
        ASSERT_TRUE(surface->buildNavMesh().ok()) << c.what;
        EXPECT_EQ(NavMeshCache::buildCount(), builds + 1) << c.what << ": the rebuilt mesh replaced the file";
    }

    // A folder in the file's place: the mesh is built every time, with one line each.
    std::filesystem::remove(file);
    // A folder under the file's name can be neither read as a mesh nor written over, yet the build
    // itself must still succeed.
    std::filesystem::create_directories(file);
    NavMeshCache::clearMemory();
    h.log().clear();
    ASSERT_TRUE(surface->buildNavMesh().ok());
    EXPECT_EQ(h.log().count("navigation: could not keep the mesh"), 1u);
}

TEST(NavMeshData, MeshLoadedFromItsBytesAnswersLikeTheBuiltOneAndBadBytesAreRefused) {
    // A floor of 10 x 10 m with its top at y = 0 and a wall on it turned by 30 degrees, so the
    // path has to bend at corners that are not round numbers.
    const std::vector<NavBox> boxes{{{0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f}, 0.0f, true},
                                    {{0.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 6.0f}, 30.0f, false}};
    NavStatus status;
    auto built = NavMesh::build(boxes, {}, status);
    ASSERT_TRUE(built) << status.message;
    auto loaded = NavMesh::fromData(built->data(), built->settings(), status);
    ASSERT_TRUE(loaded) << status.message;
    std::vector<Vec3> a, b;
    ASSERT_TRUE(built->findPath({-4.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 1.0f}, a).ok());
    ASSERT_TRUE(loaded->findPath({-4.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 1.0f}, b).ok());
    // The loaded mesh has the same bytes, so its corners must be equal exactly, with no tolerance.
    EXPECT_EQ(a, b);
    EXPECT_EQ(loaded->polygonCount(), built->polygonCount());
    EXPECT_EQ(loaded->boundsMin(), built->boundsMin());
    EXPECT_EQ(loaded->boundsMax(), built->boundsMax());

    // Nothing at all, fewer bytes than a header, and enough bytes but with a header of zeros. The
    // status is reused, so the refusal has to set it again after the earlier success.
    for (const std::vector<unsigned char>& bad :
         {std::vector<unsigned char>{}, std::vector<unsigned char>(7, 1),
          std::vector<unsigned char>(4096, 0)}) {
        EXPECT_FALSE(NavMesh::fromData(bad, {}, status));
        EXPECT_EQ(status.result, NavResult::BuildFailed);
    }
}

// A baked folder holding this geometry's mesh, made as the build's baking tool makes it.
std::filesystem::path bakeInto(const std::filesystem::path& folder, const std::vector<NavBox>& boxes,
                               const NavBuildSettings& settings) {
    // The target is passed as the data folder, so obtain builds the mesh and writes its file
    // there. The memory is then cleared, or later calls would be answered from it and not look at
    // the baked file.
    NavStatus status;
    EXPECT_TRUE(NavMeshCache(folder).obtain(boxes, settings, status)) << status.message;
    NavMeshCache::clearMemory();
    return folder / NavMeshCache::fileNameFor(boxes, settings);
}

TEST_F(NavigationTest, BakedMeshIsLoadedWithoutABuildOrAFileInTheDataFolder) {
    const auto boxes = surface->collectGeometry();
    const std::filesystem::path baked = h.dataDir() / "baked";
    bakeInto(baked, boxes, surface->settings());
    const std::filesystem::path data = h.dataDir() / "navmesh";
    // Baking is itself a build, so the starting count is taken after it.
    const size_t builds = NavMeshCache::buildCount();
    NavStatus status;
    auto mesh = NavMeshCache(data, baked).obtain(boxes, surface->settings(), status);
    ASSERT_TRUE(mesh) << status.message;
    EXPECT_EQ(NavMeshCache::buildCount(), builds);
    EXPECT_FALSE(std::filesystem::exists(data / NavMeshCache::fileNameFor(boxes, surface->settings())));
    // Loading a baked mesh is the normal case and must not leave a navigation line in the log.
    EXPECT_EQ(h.log().count("navigation:"), 0u);
}

TEST_F(NavigationTest, MissingOrUnusableBakedMeshIsOneLineThenBuiltAndKeptInTheDataFolder) {
    const auto boxes = surface->collectGeometry();
    const std::filesystem::path baked = h.dataDir() / "baked";
    // The name depends on boxes and settings alone, so this path stays right when the loop bakes
    // again, and the spoil functions can refer to it.
    const std::filesystem::path file = bakeInto(baked, boxes, surface->settings());
    const std::filesystem::path data = h.dataDir() / "navmesh";
    struct Case {
        const char* what;
        const char* line;
        std::function<void()> spoil;
    };
    // The line tells what was wrong: no file, a file that cannot be used, or something that is not
    // a file in its place.
    const Case cases[] = {
        {"missing", "navigation: no baked mesh", [&] { std::filesystem::remove(file); }},
        {"truncated", "navigation: cached mesh",
         [&] { std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2); }},
        {"a folder in its place", "navigation: baked mesh",
         [&] {
             std::filesystem::remove_all(file);
             std::filesystem::create_directories(file);
         }},
    };
    for (const Case& c : cases) {
        // The previous case left a spoiled baked file or folder and a good mesh in the data
        // folder. Either would change the outcome of this one, so both folders are emptied first.
        std::filesystem::remove_all(baked);
        std::filesystem::remove_all(data);
        bakeInto(baked, boxes, surface->settings());
        c.spoil();
        h.log().clear();
        // Taken after baking and spoiling, so the one build counted is the one that obtain falls
        // back to.
        const size_t builds = NavMeshCache::buildCount();
        NavStatus status;
        ASSERT_TRUE(NavMeshCache(data, baked).obtain(boxes, surface->settings(), status)) << c.what;
        EXPECT_EQ(NavMeshCache::buildCount(), builds + 1) << c.what;
        // The two counts together mean one navigation line in total, and that it is the expected
        // one.
        EXPECT_EQ(h.log().count("navigation:"), 1u) << c.what;
        EXPECT_EQ(h.log().count(c.line), 1u) << c.what;
        EXPECT_TRUE(std::filesystem::exists(data / file.filename())) << c.what;

        // The next run loads what the data folder kept.
        NavMeshCache::clearMemory();
        ASSERT_TRUE(NavMeshCache(data, baked).obtain(boxes, surface->settings(), status)) << c.what;
        EXPECT_EQ(NavMeshCache::buildCount(), builds + 1) << c.what;
        // The mesh just loaded is in memory. Without this the next bakeInto would be answered from
        // there instead of building and writing its file.
        NavMeshCache::clearMemory();
    }
}

} // namespace
} // namespace ghost
