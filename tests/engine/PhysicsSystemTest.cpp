/*
 * Runs the physics of a headless engine through made-up scenes and checks which volumes touch, who
 * is told of it and where rays hit. The contact tests build objects through the fixture, move or
 * switch them between calls of h.step(), and read what listening components wrote down in
 * onTriggerEnter. The shape tests run no frame: they set transforms and ask
 * PhysicsSystem::overlaps directly, one table row after another. Many positions lie close to the
 * limits of the shapes, so a small change to a size or coordinate can turn an expected result
 * round.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

/// Returns process-wide state to its start before the engine of a test is made.
struct FreshProcess {
    FreshProcess() { testing::resetProcessState(); }
};

/// Remembers the names of the objects whose volumes it entered.
class ContactLog : public Component {
public:
    // Keeps a copy of the name and not the collider, so the log can still be read after the other
    // object has been destroyed.
    void onTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().name()); }
    std::vector<std::string> entered;
};

class PhysicsTest : public ::testing::Test {
protected:
    // Makes an object without a parent; yaw is in degrees about the y axis, and 0 looks along +z.
    // The engine owns the object, so the reference must not be used after the object is destroyed.
    GameObject& object(const std::string& name, Vec3 at, float yaw = 0.0f) {
        GameObject& o = h.engine().createObject(name);
        o.transform().setPosition(at);
        o.transform().setEulerAngles({0.0f, yaw, 0.0f});
        return o;
    }

    // Members are built in the order they are declared, so this one must stay above h: its
    // constructor resets the process state, and only then is the engine made.
    FreshProcess fresh;
    testing::HeadlessEngine h;
};

TEST_F(PhysicsTest, TriggerEntersOncePerContactAndAgainAfterSeparating) {
    GameObject& ghostObj = object("ghost", {-5.0f, 0.5f, 0.0f});
    ghostObj.addComponent<SphereCollider>(0.5f);
    auto& ghostLog = ghostObj.addComponent<ContactLog>();
    auto& ghostLog2 = ghostObj.addComponent<ContactLog>();
    GameObject& coin = object("coin", {0.0f, 0.5f, 0.0f});
    coin.addComponent<BoxCollider>(Vec3{1.0f, 1.0f, 1.0f});
    auto& coinLog = coin.addComponent<ContactLog>();

    // x of the ghost per frame and the entries expected after that frame.
    const std::array<std::pair<float, size_t>, 6> frames{
        {{-5.0f, 0}, {-0.9f, 1}, {0.0f, 1}, {0.9f, 1}, {3.0f, 1}, {0.2f, 2}}};
    // The ball's radius of 0.5 and the box's half width of 0.5 make the two touch while x lies
    // between -1 and 1. The frames at -0.9, 0.0 and 0.9 are therefore one unbroken contact with
    // one entry; at 3.0 they part, and 0.2 begins a second contact, which brings the count to 2.
    for (auto [x, expected] : frames) {
        ghostObj.transform().setPosition({x, 0.5f, 0.0f});
        h.step();
        EXPECT_EQ(ghostLog.entered.size(), expected) << "x " << x;
        EXPECT_EQ(ghostLog2.entered.size(), expected) << "every component hears it, x " << x;
        EXPECT_EQ(coinLog.entered.size(), expected) << "both sides hear it, x " << x;
    }
    EXPECT_EQ(ghostLog.entered.front(), "coin");
    EXPECT_EQ(coinLog.entered.front(), "ghost");
}

TEST_F(PhysicsTest, SwitchedOffVolumeLeavesItsContactsAndEntersAgainWhenBack) {
    GameObject& a = object("a", {});
    a.addComponent<SphereCollider>(1.0f);
    auto& log = a.addComponent<ContactLog>();
    GameObject& b = object("b", {0.5f, 0.0f, 0.0f});
    auto& bCollider = b.addComponent<SphereCollider>(1.0f);

    h.step();
    // The balls stay 0.5 apart with radii of 1, so they overlap throughout and only the switching
    // can end a contact. The frame run after each switch lets the physics notice it. Three entries
    // result: the first meeting, the return of the object and the return of the collider.
    b.setActive(false);
    h.step();
    b.setActive(true);
    h.step();
    bCollider.setEnabled(false);
    h.step();
    bCollider.setEnabled(true);
    h.step();
    EXPECT_EQ(log.entered.size(), 3u);
}

TEST_F(PhysicsTest, TwoSolidVolumesAndAVolumeWithItsOwnChildrenDoNotTouch) {
    GameObject& ground = object("ground", {0.0f, -0.5f, 0.0f});
    auto& groundBox = ground.addComponent<BoxCollider>(Vec3{10.0f, 1.0f, 10.0f});
    // Ground and wall meet at y = 0 and would count as touching, but neither is a trigger. The
    // hunter's volumes are left as they are made and do report.
    groundBox.setTrigger(false);
    auto& groundLog = ground.addComponent<ContactLog>();
    GameObject& wall = object("wall", {0.0f, 0.5f, 0.0f});
    wall.addComponent<BoxCollider>(Vec3{1.0f, 1.0f, 1.0f}).setTrigger(false);

    GameObject& hunter = object("hunter", {3.0f, 0.5f, 0.0f});
    hunter.addComponent<SphereCollider>(0.5f);
    auto& hunterLog = hunter.addComponent<ContactLog>();
    GameObject& radar = h.engine().createObject("radar", &hunter);
    // Puts the radar exactly on its hunter, so the two volumes are sure to overlap and only their
    // being parent and child keeps them from reporting each other.
    radar.transform().setLocalPosition({});
    radar.addComponent<SectorCollider>(3.0f, 60.0f);

    h.step();
    EXPECT_EQ(groundLog.entered, (std::vector<std::string>{"hunter", "radar"})) << "triggers only, once each";
    EXPECT_TRUE(hunterLog.entered.size() == 1 && hunterLog.entered[0] == "ground")
        << "its own radar is not a contact";
}

TEST_F(PhysicsTest, HandlerThatSwitchesOffAVolumeCancelsItsPendingEntry) {
    // The ghost meets a hunter and the hunter's radar in the same frame; spooking the hunter
    // switches the radar off, so the radar must not report the ghost afterwards.
    class Spooker : public Component {
    public:
        void onTriggerEnter(Collider& other) override {
            names.push_back(other.gameObject().name());
            // The switch happens inside the callback, while the radar's entry for the same frame
            // is still waiting. It relies on the radar being the hunter's first child and on the
            // hunter being reported before it.
            if (other.gameObject().name() == "hunter") other.gameObject().child(0)->setActive(false);
        }
        std::vector<std::string> names;
    };
    GameObject& hunter = object("hunter", {0.0f, 0.5f, 0.0f});
    hunter.addComponent<SphereCollider>(0.5f);
    GameObject& radar = h.engine().createObject("radar", &hunter);
    radar.addComponent<SectorCollider>(4.0f, 90.0f);
    // At 0.8 in front of the hunter the ghost touches its ball, since the radii add up to 1.0, and
    // also lies in the radar's 4 m sector. Both entries thus fall due in the one frame that is
    // run.
    GameObject& ghostObj = object("ghost", {0.0f, 0.5f, 0.8f});
    ghostObj.addComponent<SphereCollider>(0.5f);
    auto& spooker = ghostObj.addComponent<Spooker>();

    h.step();
    EXPECT_EQ(spooker.names, std::vector<std::string>{"hunter"});
}

TEST_F(PhysicsTest, VolumeMadeDuringAFrameReportsContactsOnlyOnceItsObjectStarted) {
    class StartAware : public Component {
    public:
        void start() override { started = true; }
        void onTriggerEnter(Collider&) override {
            ++contacts;
            // Notes whether start() had already run when the contact came in. A later contact
            // would overwrite it, so the test also demands that there is exactly one.
            startedFirst = started;
        }
        bool started = false;
        bool startedFirst = false;
        int contacts = 0;
    };
    class Spawner : public Component {
    public:
        void update() override {
            // Update runs in each of the three frames; without this guard every frame would add
            // another volume, and aware would point to the newest one.
            if (made) return;
            GameObject& o = engine().createObject("spawned");
            o.addComponent<SphereCollider>(1.0f);
            aware = &o.addComponent<StartAware>();
            made = true;
        }
        bool made = false;
        StartAware* aware = nullptr;
    };
    // Lies at the origin, where the spawned object appears too, so the two overlap from the start.
    // The spawner has no volume and stands aside.
    object("coin", {}).addComponent<SphereCollider>(1.0f);
    auto& spawner = object("spawner", {10.0f, 0.0f, 0.0f}).addComponent<Spawner>();
    h.step(3);
    ASSERT_NE(spawner.aware, nullptr);
    EXPECT_EQ(spawner.aware->contacts, 1);
    EXPECT_TRUE(spawner.aware->startedFirst);
}

TEST_F(PhysicsTest, ContactsOfAFrameComeInSceneOrderWhereverTheVolumesLie) {
    // One journal for both sides, so the order between objects shows as well.
    std::vector<std::string> journal;
    class Journal : public Component {
    public:
        // The vector belongs to the test body and is gone before the fixture's engine is, so m_out
        // may be used during a frame but not when the component is destroyed.
        explicit Journal(std::vector<std::string>& out) : m_out(&out) {}
        void onTriggerEnter(Collider& other) override {
            m_out->push_back(gameObject().name() + "<-" + other.gameObject().name());
        }

    private:
        std::vector<std::string>* m_out;
    };
    // East is made before west although it has the larger x. An order taken from the positions
    // would put west first and fail the comparison below.
    object("east", {2.0f, 0.0f, 0.0f}).addComponent<SphereCollider>(0.5f);
    GameObject& west = object("west", {-2.0f, 0.0f, 0.0f});
    west.addComponent<SphereCollider>(0.5f);
    west.addComponent<Journal>(journal);
    GameObject& ghostObj = object("ghost", {0.0f, 0.0f, 0.0f});
    ghostObj.addComponent<SphereCollider>(2.0f);
    ghostObj.addComponent<Journal>(journal);
    GameObject& under = h.engine().createObject("under", &west);
    under.transform().setPosition({0.5f, 0.0f, 0.5f});
    under.addComponent<SphereCollider>(0.5f);

    h.step();
    // Pairs follow the earlier object of each: east with ghost, west with ghost, under with ghost.
    // Within a pair the earlier object hears first, hence "west<-ghost" before "ghost<-west"; east
    // and under carry no Journal, so their side leaves no line.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"ghost<-east", "west<-ghost", "ghost<-west", "ghost<-under"}));
}

TEST_F(PhysicsTest, OnlyPairsSomeoneHearsAndThatLieCloseAreTested) {
    // A row of hunters with radars, 10 m apart, the radars overlapping their neighbours'.
    for (int i = 0; i < 40; ++i) {
        // Yaw 90 turns each hunter to +x, along the row. A radar of 12 m then reaches 2 m past the
        // next hunter, so there are plenty of overlaps that must cost no test as long as nothing
        // listens.
        GameObject& hunter = object("hunter", {10.0f * static_cast<float>(i), 0.0f, 0.0f}, 90.0f);
        hunter.addComponent<SphereCollider>(0.5f);
        h.engine().createObject("radar", &hunter).addComponent<SectorCollider>(12.0f, 60.0f);
    }
    h.step(2);
    auto& physics = PhysicsSystem::of(h.engine());
    EXPECT_EQ(physics.colliderCount(), 80u);
    EXPECT_EQ(physics.pairsTested(), 0u) << "nobody hears radars meeting radars";
    EXPECT_EQ(physics.contactCount(), 0u);

    // Five metres ahead of the hunter at 200. The radar of the one at 190 ends at 202, short of
    // the ghost's edge at 204.5, and the hunter at 210 looks away, so a single radar can report.
    GameObject& ghostObj = object("ghost", {205.0f, 0.0f, 0.0f});
    ghostObj.addComponent<SphereCollider>(0.5f);
    auto& log = ghostObj.addComponent<ContactLog>();
    h.step(2);
    EXPECT_GT(physics.pairsTested(), 0u);
    // Testing the listener against every volume would take 80 pairs, so a limit of 8 shows that
    // distant ones are dropped beforehand.
    EXPECT_LE(physics.pairsTested(), 8u) << "only the volumes near the ghost";
    EXPECT_EQ(log.entered, std::vector<std::string>{"radar"}) << "the radar of the hunter at 200 m";

    h.engine().destroy(ghostObj);
    h.step();
    EXPECT_EQ(physics.colliderCount(), 80u) << "a destroyed volume leaves the physics";
}

struct SectorCase {
    float yaw;  // of the hunter, degrees
    Vec3 point; // the ghost's centre; the ghost is a ball of radius 0.25
    bool inside;
};

TEST_F(PhysicsTest, SectorCoversItsOpeningAndTurnsWithItsHunter) {
    // Radius 5, opening 60 degrees, as the child of a hunter at the origin.
    GameObject& hunter = object("hunter", {});
    GameObject& radar = h.engine().createObject("radar", &hunter);
    auto& sector = radar.addComponent<SectorCollider>(5.0f, 60.0f);
    GameObject& ghostObj = object("ghost", {});
    auto& ball = ghostObj.addComponent<SphereCollider>(0.25f);

    // The opening reaches 30 degrees to either side. At z = 5.2 the ball begins at 4.95, within
    // the radius of 5; at 5.3 it begins at 5.05. The point (2, 3) lies outside the angle, but only
    // 2 * 0.866 - 3 * 0.5 = 0.232 from the edge, less than the ball's 0.25. Behind the apex, 0.2
    // is likewise less than 0.25.
    const std::array<SectorCase, 12> cases{{
        {0.0f, {0.0f, 0.0f, 3.0f}, true},   // straight ahead
        {0.0f, {0.0f, 7.0f, 3.0f}, true},   // height does not matter
        {0.0f, {0.0f, 0.0f, 5.2f}, true},   // touching the arc
        {0.0f, {0.0f, 0.0f, 5.3f}, false},  // just beyond it
        {0.0f, {2.0f, 0.0f, 3.0f}, true},   // outside the angle, touching the edge
        {0.0f, {3.0f, 0.0f, 3.0f}, false},  // 45 degrees off
        {0.0f, {0.0f, 0.0f, -1.0f}, false}, // behind
        {0.0f, {0.0f, 0.0f, -0.2f}, true},  // behind but over the apex
        {90.0f, {3.0f, 0.0f, 0.0f}, true},  // turned to +x
        {90.0f, {0.0f, 0.0f, 3.0f}, false}, // where it looked before
        {-90.0f, {-4.0f, 0.0f, 0.0f}, true},
        {180.0f, {0.5f, 0.0f, -4.0f}, true},
    }};
    for (const auto& c : cases) {
        // Turns the parent and not the radar, so the rows also check that a child volume takes
        // over the rotation of its hunter.
        hunter.transform().setEulerAngles({0.0f, c.yaw, 0.0f});
        ghostObj.transform().setPosition(c.point);
        EXPECT_EQ(PhysicsSystem::overlaps(sector, ball), c.inside)
            << "yaw " << c.yaw << " at " << c.point.x << "," << c.point.z;
        EXPECT_EQ(PhysicsSystem::overlaps(ball, sector), c.inside) << "either order";
    }
}

struct ShapeCase {
    const char* what;
    float boxYaw;
    Vec3 other;
    bool inside;
};

TEST_F(PhysicsTest, BoxesTurnWithTheirObjectAgainstBallsSectorsAndBoxes) {
    GameObject& boxObj = object("box", {0.0f, 0.5f, 0.0f});
    auto& box = boxObj.addComponent<BoxCollider>(Vec3{2.0f, 1.0f, 2.0f});
    GameObject& ballObj = object("ball", {});
    auto& ball = ballObj.addComponent<SphereCollider>(0.1f);

    // The box reaches 1 from its centre along x and z. Turned by 45 degrees, its corner lies on
    // the x axis at 1.414, so 1.3 is inside. The point (0.95, 0.95) is then 1.34 from the centre,
    // straight out from a face at distance 1, and the ball's 0.1 does not close the gap.
    const std::array<ShapeCase, 6> balls{{
        {"corner of the unturned box", 0.0f, {0.95f, 0.5f, 0.95f}, true},
        {"beside the turned box's face", 45.0f, {0.95f, 0.5f, 0.95f}, false},
        {"past the unturned face", 0.0f, {1.3f, 0.5f, 0.0f}, false},
        {"at the turned box's corner", 45.0f, {1.3f, 0.5f, 0.0f}, true},
        {"over the top", 0.0f, {0.0f, 1.2f, 0.0f}, false},
        {"resting on the top", 0.0f, {0.0f, 1.05f, 0.0f}, true},
    }};
    for (const auto& c : balls) {
        boxObj.transform().setEulerAngles({0.0f, c.boxYaw, 0.0f});
        ballObj.transform().setPosition(c.other);
        EXPECT_EQ(PhysicsSystem::overlaps(box, ball), c.inside) << c.what;
    }

    GameObject& radarObj = object("radar", {});
    auto& radar = radarObj.addComponent<SectorCollider>(5.0f, 60.0f);
    GameObject& otherBoxObj = object("other", {});
    auto& otherBox = otherBoxObj.addComponent<BoxCollider>(Vec3{1.0f, 1.0f, 1.0f});
    // The box's half width is 0.5. At z = 5.3 its near face is at 4.8, inside the arc, while at
    // 5.6 it is at 5.1. Centred on (2.2, 3) it is off the angle, yet its corner (1.7, 3.5) is
    // inside, as the edge there runs at x = 3.5 * 0.577 = 2.02.
    const std::array<ShapeCase, 4> againstSector{{
        {"face inside the arc", 0.0f, {0.0f, 0.0f, 5.3f}, true},
        {"corner inside the opening", 0.0f, {2.2f, 0.0f, 3.0f}, true},
        {"wholly beside the opening", 0.0f, {3.5f, 0.0f, 3.5f}, false},
        {"beyond the arc", 0.0f, {0.0f, 0.0f, 5.6f}, false},
    }};
    for (const auto& c : againstSector) {
        otherBoxObj.transform().setPosition(c.other);
        EXPECT_EQ(PhysicsSystem::overlaps(radar, otherBox), c.inside) << c.what;
    }

    boxObj.transform().setEulerAngles({0.0f, 45.0f, 0.0f});
    // The neighbour's near face is at x = 1.1: the turned corner at 1.414 passes it, the unturned
    // face at 1.0 does not.
    otherBoxObj.transform().setPosition({1.6f, 0.5f, 0.0f});
    EXPECT_TRUE(PhysicsSystem::overlaps(box, otherBox)) << "turned corner reaches the neighbour";
    boxObj.transform().setEulerAngles({});
    EXPECT_FALSE(PhysicsSystem::overlaps(box, otherBox));

    // From z = 8 this radar looks back and reaches z = 3, while the first one reaches z = 5, so
    // they share the stretch between. Turned round, it covers nothing below z = 8.
    GameObject& facing = object("facing", {0.0f, 0.0f, 8.0f}, 180.0f);
    auto& facingRadar = facing.addComponent<SectorCollider>(5.0f, 60.0f);
    EXPECT_TRUE(PhysicsSystem::overlaps(radar, facingRadar)) << "radars facing each other";
    facing.transform().setEulerAngles({});
    EXPECT_FALSE(PhysicsSystem::overlaps(radar, facingRadar)) << "one looking away";
}

TEST_F(PhysicsTest, RaycastGivesTheNearestHitPointGroundIncluded) {
    GameObject& ground = object("ground", {0.0f, -0.5f, 0.0f});
    ground.addComponent<BoxCollider>(Vec3{20.0f, 1.0f, 20.0f}).setTrigger(false);
    GameObject& coin = object("coin", {3.0f, 0.5f, 0.0f});
    coin.addComponent<SphereCollider>(0.5f);
    GameObject& radar = object("radar", {-3.0f, 0.2f, 0.0f});
    radar.addComponent<SectorCollider>(1.0f, 360.0f);
    h.step();

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({{1.0f, 10.0f, 2.0f}, {0.0f, -1.0f, 0.0f}}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "ground");
    EXPECT_NEAR(hit.point.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 2.0f, 1e-4f);
    EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);

    // The direction has length 2. The ball's top is at 0.5 + 0.5 = 1.0, and the hit must lie there
    // however long the vector is.
    ASSERT_TRUE(Physics::raycast({{3.0f, 10.0f, 0.0f}, {0.0f, -2.0f, 0.0f}}, hit)) << "any direction length";
    EXPECT_EQ(hit.collider->gameObject().name(), "coin");
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);

    // For a ray the sector is a flat disc at its object's height of 0.2, unlike in overlaps, where
    // height plays no part.
    ASSERT_TRUE(Physics::raycast({{-3.0f, 10.0f, 0.5f}, {0.0f, -1.0f, 0.0f}}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "radar");
    EXPECT_NEAR(hit.point.y, 0.2f, 1e-4f);

    // A slanted ray from the side meets the ground's top, not a point below it.
    ASSERT_TRUE(Physics::raycast({{-8.0f, 4.0f, 0.0f}, Vec3{1.0f, -1.0f, 0.0f}.normalized()}, hit));
    // From (-8, 4) the ray drops 4 while moving 4 sideways, ending at x = -4. It passes the
    // radar's height of 0.2 at x = -4.2, just outside the disc that begins at -4.
    EXPECT_NEAR(hit.point.x, -4.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);

    EXPECT_FALSE(Physics::raycast({{30.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, hit)) << "beside the level";
    EXPECT_FALSE(Physics::raycast({{1.0f, 10.0f, 2.0f}, {0.0f, 1.0f, 0.0f}}, hit)) << "looking up";
    EXPECT_FALSE(Physics::raycast({{1.0f, 10.0f, 2.0f}, {0.0f, -1.0f, 0.0f}}, hit, 5.0f)) << "out of reach";
    ground.setActive(false);
    // No frame is run after the switch, so a ray must go by the state at the moment of the call.
    EXPECT_FALSE(Physics::raycast({{1.0f, 10.0f, 2.0f}, {0.0f, -1.0f, 0.0f}}, hit)) << "inactive ground";
}

} // namespace
} // namespace ghost
