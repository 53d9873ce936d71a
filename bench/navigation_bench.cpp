// Navigation and physics of a level: building the navigation mesh of a 40 x 40 m level with
// a dozen obstacles, one path query across it, and one frame of overlap tests.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "testing/HeadlessEngine.h"

namespace {

using ghost::NavBox;
using ghost::Vec3;

std::vector<NavBox> level40() {
    std::vector<NavBox> boxes{{{0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f}, 0.0f, true}};
    // Twelve obstacles of mixed sizes and turns, spread over a 4 x 3 grid.
    for (int i = 0; i < 12; ++i) {
        float x = -15.0f + 10.0f * static_cast<float>(i % 4);
        float z = -12.0f + 12.0f * static_cast<float>(i / 4);
        float w = 2.0f + static_cast<float>(i % 3);
        float d = 1.0f + static_cast<float>((i * 7) % 5);
        boxes.push_back({{x, 1.0f, z}, {w, 2.0f, d}, 15.0f * static_cast<float>(i % 4), false});
    }
    return boxes;
}

void BM_NavMeshBuild40x40(benchmark::State& state) {
    const auto boxes = level40();
    ghost::NavBuildSettings settings;
    size_t polygons = 0;
    for (auto _ : state) {
        ghost::NavStatus status;
        auto mesh = ghost::NavMesh::build(boxes, settings, status);
        if (!mesh) {
            state.SkipWithError("build failed");
            return;
        }
        polygons = mesh->polygonCount();
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["polygons"] = static_cast<double>(polygons);
}
BENCHMARK(BM_NavMeshBuild40x40)->Unit(benchmark::kMillisecond);

void BM_NavPathAcrossLevel(benchmark::State& state) {
    ghost::NavStatus status;
    auto mesh = ghost::NavMesh::build(level40(), {}, status);
    if (!mesh) {
        state.SkipWithError("build failed");
        return;
    }
    std::vector<Vec3> corners;
    for (auto _ : state) {
        mesh->findPath({-19.0f, 0.0f, -19.0f}, {19.0f, 0.0f, 19.0f}, corners);
        benchmark::DoNotOptimize(corners.data());
    }
    state.counters["corners"] = static_cast<double>(corners.size());
}
BENCHMARK(BM_NavPathAcrossLevel)->Unit(benchmark::kMicrosecond);

/// Hears contacts as the game's ghost does, so the physics tests the pairs it is part of.
struct ContactCounter : ghost::Component {
    void onTriggerEnter(ghost::Collider& /*other*/) override { ++contacts; }
    int contacts = 0;
};

// The overlap tests of one frame: a ghost that hears contacts among 8 hunters with radars,
// 20 coins, the ground and the obstacles; every collider awake, as in a level in play.
void BM_PhysicsOverlapFrame(benchmark::State& state) {
    ghost::testing::resetProcessState();
    auto h = std::make_unique<ghost::testing::HeadlessEngine>();
    ghost::Log::clearSinks();
    ghost::Engine& engine = h->engine();
    int colliders = 0;
    auto add = [&](const char* name, Vec3 at) -> ghost::GameObject& {
        ghost::GameObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        ++colliders;
        return o;
    };
    add("ground", {0.0f, -0.5f, 0.0f})
        .addComponent<ghost::BoxCollider>(Vec3{40.0f, 1.0f, 40.0f})
        .setTrigger(false);
    for (const NavBox& b : level40())
        if (!b.walkable) add("obstacle", b.center).addComponent<ghost::BoxCollider>(b.size).setTrigger(false);
    ghost::GameObject& ghostObj = add("ghost", {0.0f, 0.5f, 0.0f});
    ghostObj.addComponent<ghost::SphereCollider>(0.5f);
    ghostObj.addComponent<ContactCounter>();
    for (int i = 0; i < 8; ++i) {
        ghost::GameObject& hunter = add("hunter", {-14.0f + 4.0f * static_cast<float>(i), 0.5f, 6.0f});
        hunter.addComponent<ghost::SphereCollider>(0.5f);
        engine.createObject("radar", &hunter).addComponent<ghost::SectorCollider>(5.0f, 60.0f);
        ++colliders;
    }
    for (int i = 0; i < 20; ++i)
        add("coin", {-19.0f + 2.0f * static_cast<float>(i), 0.5f, -8.0f})
            .addComponent<ghost::SphereCollider>(0.4f);
    // Colliders take part from the frame after they woke.
    h->step(2);
    auto& physics = ghost::PhysicsSystem::of(engine);
    // The ghost walks to and fro across the row of hunters, so contacts begin and end.
    int frame = 0;
    for (auto _ : state) {
        ghostObj.transform().setPosition({-16.0f + static_cast<float>(frame++ % 64) * 0.5f, 0.5f, 6.0f});
        physics.update(engine);
    }
    state.counters["colliders"] = colliders;
    state.counters["pairs_tested"] = static_cast<double>(physics.pairsTested());
}
BENCHMARK(BM_PhysicsOverlapFrame)->Unit(benchmark::kMicrosecond);

} // namespace
