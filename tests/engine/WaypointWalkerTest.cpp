#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/movement/WaypointWalker.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

struct FreshProcess {
    FreshProcess() { testing::resetProcessState(); }
};

class WaypointWalkerTest : public ::testing::Test {
protected:
    WaypointWalkerTest() {
        hunter = &h.engine().createObject("hunter");
        hunter->transform().setPosition({0.0f, 0.5f, 0.0f});
        // A 4 x 2 m loop walked at 2 m/s: 12 m, 6 seconds a round.
        walker = &hunter->addComponent<WaypointWalker>(
            std::vector<Vec3>{{4.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f}},
            2.0f);
    }

    Vec3 pos() const { return hunter->transform().position(); }
    float yaw() const { return hunter->transform().eulerAngles().y; }

    FreshProcess fresh;
    testing::HeadlessEngine h;
    GameObject* hunter = nullptr;
    WaypointWalker* walker = nullptr;
};

TEST_F(WaypointWalkerTest, WalksTheLoopFacingWhereItGoesAndKeepsItsHeight) {
    struct Stop {
        float seconds; // since the start
        Vec3 at;
        float yaw; // degrees, facing the leg being walked
    };
    const Stop stops[] = {
        {1.0f, {2.0f, 0.5f, 0.0f}, 90.0f},  // along +x
        {2.5f, {4.0f, 0.5f, 1.0f}, 0.0f},   // along +z, round the first corner
        {4.0f, {2.0f, 0.5f, 2.0f}, -90.0f}, // back along -x
        {5.5f, {0.0f, 0.5f, 1.0f}, 180.0f}, // down -z
        {7.0f, {2.0f, 0.5f, 0.0f}, 90.0f},  // and round again
    };
    float walked = 0.0f;
    for (const Stop& s : stops) {
        walker->walk(s.seconds - walked);
        walked = s.seconds;
        EXPECT_NEAR(pos().x, s.at.x, 1e-4f) << s.seconds << " s";
        EXPECT_NEAR(pos().y, s.at.y, 1e-4f) << s.seconds << " s";
        EXPECT_NEAR(pos().z, s.at.z, 1e-4f) << s.seconds << " s";
        EXPECT_NEAR(std::remainder(yaw() - s.yaw, 360.0f), 0.0f, 1e-3f) << s.seconds << " s";
    }
}

TEST_F(WaypointWalkerTest, FramesMoveItAndStopHoldsItWhereItIs) {
    h.step(61); // the first frame has no length
    EXPECT_NEAR(pos().x, 2.0f, 1e-3f);
    walker->stop();
    Vec3 held = pos();
    h.step(120);
    EXPECT_EQ(pos(), held);
    walker->resume();
    h.step(30);
    EXPECT_NEAR(pos().x, 3.0f, 1e-3f);
}

TEST_F(WaypointWalkerTest, WaitsAtEachPointAndSurvivesDegenerateLoops) {
    walker->setWaitSeconds(1.0f);
    walker->walk(2.0f); // reaches (4,0,0) after 2 s and starts waiting
    walker->walk(0.5f);
    EXPECT_NEAR(pos().x, 4.0f, 1e-4f);
    EXPECT_NEAR(pos().z, 0.0f, 1e-4f);
    walker->walk(1.0f); // half a second of waiting left, then half a second of walking
    EXPECT_NEAR(pos().z, 1.0f, 1e-4f);

    walker->setPoints({{1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}});
    walker->setWaitSeconds(0.0f);
    walker->walk(100.0f); // every point in one place: arrives and stays, never spins
    EXPECT_NEAR(pos().x, 1.0f, 1e-4f);
    walker->setPoints({});
    walker->walk(1.0f);
    EXPECT_NEAR(pos().x, 1.0f, 1e-4f);
}

} // namespace
} // namespace ghost
