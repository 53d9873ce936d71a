/*
 * Checks that a camera maps world points to pixels and pixels back to world rays consistently, and
 * which camera counts as the main one. The fixture hangs a tagged camera 20 m above the plane y =
 * 0 over a 1280 by 720 screen. The tests then vary projection, tilt, screen shape or active state
 * and compare pixels, ground points and ray hits.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

struct FreshProcess {
    FreshProcess() { testing::resetProcessState(); }
};

class CameraTest : public ::testing::Test {
protected:
    CameraTest() {
        GameObject& o = h.engine().createObject("camera");
        o.setTag("MainCamera");
        o.transform().setPosition({0.0f, 20.0f, 0.0f});
        o.transform().setEulerAngles({90.0f, 0.0f, 0.0f}); // straight down
        camera = &o.addComponent<Camera>();
    }

    FreshProcess fresh;
    testing::HeadlessEngine h;
    Camera* camera = nullptr;
};

TEST_F(CameraTest, TopDownViewPutsXRightAndZUpOnTheScreen) {
    EXPECT_EQ(Camera::main(), camera);
    Vec2 centre = camera->worldToScreen({0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(centre.x, 640.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 360.0f, 1e-3f);
    // The scale on the ground is 720 / (40 * tan 30 degrees), about 31.2 pixels per metre, so 5 m
    // east lands near x = 796 and 5 m north near y = 204.
    Vec2 east = camera->worldToScreen({5.0f, 0.0f, 0.0f});
    Vec2 north = camera->worldToScreen({0.0f, 0.0f, 5.0f});
    EXPECT_GT(east.x, centre.x);
    EXPECT_NEAR(east.y, centre.y, 1e-3f);
    EXPECT_LT(north.y, centre.y) << "+z is up on the screen";
    EXPECT_NEAR(north.x, centre.x, 1e-3f);
    // 60 degrees vertically at 20 m: the screen's height spans 2 * 20 * tan 30 metres.
    EXPECT_NEAR(camera->pixelsPerMetre({}), 720.0f / (40.0f * std::tan(30.0f * DEG_TO_RAD)), 1e-2f);
}

TEST_F(CameraTest, PixelRayAndWorldToScreenAgreeInBothProjectionsAndShapes) {
    struct Case {
        Projection projection;
        Vec2 screen;
        float tiltDegrees;
    };
    const std::array<Case, 4> cases{{{Projection::Perspective, {1280.0f, 720.0f}, 90.0f},
                                     {Projection::Perspective, {720.0f, 1280.0f}, 60.0f},
                                     {Projection::Orthographic, {1280.0f, 720.0f}, 90.0f},
                                     {Projection::Orthographic, {720.0f, 1280.0f}, 55.0f}}};
    // On the portrait screens, 720 wide, the pixel at x = 1000 lies outside the view, so the round
    // trip is checked off screen too.
    const std::array<Vec2, 4> pixels{{{0.0f, 0.0f}, {640.0f, 360.0f}, {1000.0f, 100.0f}, {200.0f, 700.0f}}};
    for (const Case& c : cases) {
        Input::of(h.engine()).setScreenSize(c.screen);
        camera->setProjection(c.projection);
        camera->transform().setEulerAngles({c.tiltDegrees, 0.0f, 0.0f});
        for (Vec2 px : pixels) {
            Ray ray = camera->screenPointToRay(px);
            EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-4f);
            // The next step divides by direction.y and needs a ray that descends, or it would not
            // meet the ground ahead of the camera. Straight down from 20 m, t is -20 / -1 = 20.
            ASSERT_LT(ray.direction.y, 0.0f);
            float t = -ray.origin.y / ray.direction.y; // down to the ground plane
            Vec2 back = camera->worldToScreen(ray.pointAt(t));
            EXPECT_NEAR(back.x, px.x, 0.05f) << "tilt " << c.tiltDegrees;
            EXPECT_NEAR(back.y, px.y, 0.05f) << "tilt " << c.tiltDegrees;
        }
    }
}

TEST_F(CameraTest, TapRayThroughTheMainCameraHitsTheGroundWhereThePixelShowsIt) {
    GameObject& ground = h.engine().createObject("ground");
    // The box is 1 m high, so a centre at -0.5 puts its top face on y = 0, the plane of the point
    // projected below. No frame is stepped before the raycast, so a new collider must be found at
    // once.
    ground.transform().setPosition({0.0f, -0.5f, 0.0f});
    ground.addComponent<BoxCollider>(Vec3{40.0f, 1.0f, 40.0f}).setTrigger(false);
    Vec2 px = camera->worldToScreen({6.0f, 0.0f, -3.0f});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Camera::main()->screenPointToRay(px), hit));
    EXPECT_NEAR(hit.point.x, 6.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, -3.0f, 1e-3f);
}

TEST_F(CameraTest, MainCameraPrefersTheTaggedOneAndSkipsInactiveCameras) {
    GameObject& other = h.engine().createObject("other");
    Camera& untagged = other.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), camera);
    // An inactive object and a disabled component each rule a camera out; with both cameras gone,
    // main() returns null.
    camera->gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), &untagged);
    untagged.setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

} // namespace
} // namespace ghost
